// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own start-up, as its main() does it, up to the window shown.
#include "shownprobe.h"

#include "gui/application.h"
#include "gui/kelbrin.h"
#include "gui/prompts.h"
#include "gui/editor.h"

int main(int argc, char** argv)
{
    QtPrompts prompts;
    KelbrinApplication application(argc, argv, prompts);
    KelbrinApplication::setApplicationName(QStringLiteral("Kelbrin"));
    TKelbrin mainWindow(prompts);
    TFormEditor editor(prompts, &mainWindow);
    mainWindow.useEditor(editor);
    ShownProbe probe(mainWindow);
    mainWindow.show();
    return KelbrinApplication::exec();
}
