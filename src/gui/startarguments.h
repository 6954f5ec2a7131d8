#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>

// What `kelbrin [FOLDER]` was asked to do. Read before the window system
// starts, so that --help and --version answer where there is no display.
struct StartArguments {
    // Shown in a window, or printed with the program ending at once.
    bool opensWindow = true;
    QString output;
    bool outputIsProblem = false;
    int exitCode = 0;
    // The folder or file to show first; empty for the folder started in.
    std::filesystem::path folder;
};

// `arguments` as the program received them, its own name first.
StartArguments readStartArguments(const QStringList& arguments);
