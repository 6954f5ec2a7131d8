// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/application.h"

#include "gui/batch/interfaces.h"

#include <exception>

// Only a reference to prompts is kept, so it must outlive the application object.
KelbrinApplication::KelbrinApplication(int& argc, char** argv, kelbrin::Prompts& prompts)
    : QApplication(argc, argv), prompts_(prompts)
{
}

// Catches here because exceptions must not travel through Qt's event loop.
bool KelbrinApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& failure) {
        prompts_.error(failure.what());
    } catch (...) {
        prompts_.error("Unexpected error");
    }
    // Reached only after an exception; the event is reported as not handled.
    return false;
}
