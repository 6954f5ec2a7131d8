// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

// What a command run the window's way needs of the main window. The window
// implements these; the tests implement them with small fakes.
namespace kelbrin {

// The file list of the browser: bare file names in the folder it shows.
class FileList {
public:
    virtual ~FileList() = default;
    virtual int count() const = 0;
    virtual std::string text(int index) const = 0;
    virtual bool isSelected(int index) const = 0;
    // The folder whose files are listed; bare names are taken relative to it.
    virtual std::filesystem::path folder() const = 0;
    // Reads the folder again; afterwards nothing is selected.
    virtual void reRead() = 0;
};

// The status log of the main window.
class StatusLog {
public:
    virtual ~StatusLog() = default;
    virtual void clear() = 0;
    virtual void addLine(const std::string& line) = 0;
    virtual void deleteFirstLine() = 0;
};

// The modal boxes of the program.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void error(const std::string& text) = 0;
    virtual void information(const std::string& text) = 0;
    // OK and Cancel, no icon: true when the user answers OK.
    virtual bool askToGoOn(const std::string& text) = 0;
    virtual void beep() = 0;
};

}  // namespace kelbrin
