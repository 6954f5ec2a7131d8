// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/application.h"
#include "gui/kelbrin.h"
#include "gui/prompts.h"
#include "gui/editor.h"
#include "gui/nameorder.h"
#include "gui/startarguments.h"

#include <cstdio>
#include <exception>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before the window system starts: --help and --version need no display,
    // and a start without one is told in a line.
    const StartArguments start = readStartArguments(argumentsOf(argc, argv));
    if (!start.opensWindow) {
        const QByteArray text = start.output.toLocal8Bit();
        std::FILE* stream = start.outputIsProblem ? stderr : stdout;
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stream);
        return std::fflush(stream) == 0 ? start.exitCode : 1;
    }

    // Folders are listed in the user's alphabetical order, as kelbrin-cli lists them.
    const std::unique_ptr<kelbrin::NameOrder> order = userNameOrder();
    if (order)
        kelbrin::useNameOrder(*order);

    QtPrompts prompts;
    KelbrinApplication application(argc, argv, prompts);
    KelbrinApplication::setApplicationName(QStringLiteral("Kelbrin"));
    try {
        TKelbrin mainWindow(prompts, start.folder);
        Kelbrin = &mainWindow;
        TFormEditor editor(prompts, &mainWindow);
        FormEditor = &editor;
        mainWindow.useEditor(editor);
        mainWindow.show();
        KelbrinApplication::exec();
    } catch (const std::exception& failure) {
        prompts.error(failure.what());
    }
    // The program always ends successfully, as its start-up promises.
    return 0;
}
