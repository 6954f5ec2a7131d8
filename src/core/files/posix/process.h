// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace kelbrin::platform {

// A lock held for as long as the file is open: a later run that can take it
// knows that no process writes the file any more, whatever its number says
// (the writer may live in another process namespace). False when another
// open file holds it.
bool lockWhole(int handle);

// The process of this computer with that number has ended, or has not run
// since `start` (a start part of a hidden name; empty where none was noted):
// a process that has ended but that its parent has not yet reaped counts as
// ended, and so does a process that took the number over.
bool hasEnded(std::uint64_t process, std::string_view start);

}  // namespace kelbrin::platform
