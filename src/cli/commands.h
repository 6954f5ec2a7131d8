// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/consoleoutput.h"
#include "cli/options.h"

namespace kelbrin::cli {

// Each runs one command to its end and returns the exit code.
int runBatchCommand(const Invocation& invocation, ConsoleOutput& output);
int runShow(const Invocation& invocation, ConsoleOutput& output);
int runLength(const Invocation& invocation, ConsoleOutput& output);
int runCutCommand(const Invocation& invocation, ConsoleOutput& output);
int runJoinCommand(const Invocation& invocation, ConsoleOutput& output);

}  // namespace kelbrin::cli
