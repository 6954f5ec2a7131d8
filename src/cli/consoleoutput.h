// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace kelbrin::cli {

// Which of the two streams a person watches.
struct Terminals {
    bool output = false;
    bool error = false;
};

// Standard error for people (status lines, the summary, a progress line on
// a terminal) and standard output for results that scripts read. On a
// terminal every line is shown safely; to a file or a pipe names stay as
// they are stored, so that scripts find the files.
class ConsoleOutput {
public:
    ConsoleOutput(bool quiet, Terminals terminals, int columns);
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    void statusLine(const std::string& line);
    void result(const std::string& line);
    // Replaces the progress line; nothing when it is not shown.
    void progressLine(const std::string& line);
    void clearProgress();
    bool showsProgress() const { return showsProgress_; }

private:
    bool quiet_;
    Terminals terminals_;
    bool showsProgress_;
    std::size_t columns_;
    std::size_t progressShown_ = 0;
};

// A box's text on one line: the window sets its note apart by a blank line.
std::string oneLine(const std::string& text);

}  // namespace kelbrin::cli
