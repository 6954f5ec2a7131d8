// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

namespace kelbrin {
class Prompts;
}

// The application object. An exception that escapes an event handler is
// shown in a box and the program goes on with the next event.
class KelbrinApplication : public QApplication {
public:
    KelbrinApplication(int& argc, char** argv, kelbrin::Prompts& prompts);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    kelbrin::Prompts& prompts_;
};
