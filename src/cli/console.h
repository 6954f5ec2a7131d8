// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// What the command line needs of the system it runs on: its arguments as
// UTF-8, whether a person watches standard error, and Ctrl+C.
namespace kelbrin::cli {

// Sets up the console for UTF-8 output where that is not the default.
void prepareConsole();

// The program's arguments, the program's name left out. On POSIX they are
// the bytes as given; on Windows they are read wide and turned into UTF-8.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Standard output is a terminal: names shown there are made safe to show.
bool standardOutputIsTerminal();
// Standard error is a terminal: long work may show a progress line there.
bool standardErrorIsTerminal();
// Columns of that terminal; a guess when the system does not say.
int terminalColumns();

// From now on Ctrl+C asks the work to stop between blocks instead of ending
// the program. A second Ctrl+C ends it at once.
void catchInterrupt();
bool interruptRequested();

}  // namespace kelbrin::cli
