/*
 * Builds the main window and the editor, publishes both through global pointers and runs the event
 * loop.
 */
#include "app/application.h"
#include "app/kelbrin.h"
#include "app/prompts.h"
#include "editor/editor.h"

#include <exception>

int main(int argc, char** argv)
{
    // Declared outside the try block, so the handler can still show its box once window and editor
    // are destroyed.
    QtPrompts prompts;
    KelbrinApplication application(argc, argv, prompts);
    KelbrinApplication::setApplicationName(QStringLiteral("Kelbrin"));
    try {
        TKelbrin mainWindow(prompts);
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
