// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/faults.h"

#include <functional>
#include <vector>

namespace kelbrin::test {

// Runs `command` in a child process that kills itself (SIGKILL, as a user's
// kill -9 or the system's out-of-memory killer would) when the file layer is
// about to make call number `killAt` (from 0): a chosen moment, not a timed
// one. The child is gone when this returns. With `noUnnamedFiles`, the
// child writes its outputs as named temporaries, as on file systems that
// have no files without a name. Not on Windows.
void runKilledAt(int killAt, const std::function<void()>& command, bool noUnnamedFiles = false);
// The same, but the child stays in the process table, ended and not yet
// reaped, as a killed child of a parent that is busy or gone does for a
// while; until reap() is given the number this returns.
int runKilledAtUnreaped(int killAt, const std::function<void()>& command, bool noUnnamedFiles = false);
void reap(int process);

// The calls of the file layer that `command` makes, run here to its end.
std::vector<faults::Call> callsOf(const std::function<void()>& command, bool noUnnamedFiles = false);

// The numbers of the calls in `sequence` of kind `kind`.
std::vector<int> callsOfKind(const std::vector<faults::Call>& sequence, faults::Call kind);

}  // namespace kelbrin::test
