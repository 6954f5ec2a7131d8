// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>

// What `kelbrin [FOLDER]` was asked to do. Read before the window system
// starts, so that --help and --version answer where there is no display,
// and a start without one is told in a line instead of Qt's abort.
struct StartArguments {
    // Shown in a window, or printed with the program ending at once.
    bool opensWindow = true;
    QString output;
    bool outputIsProblem = false;
    int exitCode = 0;
    // The folder or file to show first; empty for the folder started in.
    std::filesystem::path folder;
};

// `arguments` as the program received them, its own name first; the
// environment tells whether a display can be reached.
StartArguments readStartArguments(const QStringList& arguments,
                                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
