#include "gui/application.h"
#include "gui/kelbrin.h"
#include "gui/prompts.h"
#include "gui/editor.h"

#include <QFile>

#include <exception>
#include <filesystem>

namespace {

// `kelbrin [FOLDER]`: the folder to show first, as the system spells its name.
std::filesystem::path folderArgument()
{
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2)
        return {};
    return std::filesystem::path(QFile::encodeName(arguments.at(1)).toStdString());
}

}  // namespace

int main(int argc, char** argv)
{
    QtPrompts prompts;
    KelbrinApplication application(argc, argv, prompts);
    KelbrinApplication::setApplicationName(QStringLiteral("Kelbrin"));
    try {
        TKelbrin mainWindow(prompts, folderArgument());
        Kelbrin = &mainWindow;
        TFormEditor editor(prompts, &mainWindow);
        FormEditor = &editor;
        mainWindow.show();
        KelbrinApplication::exec();
    } catch (const std::exception& failure) {
        prompts.error(failure.what());
    }
    // The program always ends successfully, as its start-up promises.
    return 0;
}
