// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace kelbrin::platform {

// The process of this computer with that number has ended, or has not run
// since `start` (a start part of a hidden name; empty where none was noted).
bool hasEnded(std::uint64_t process, std::string_view start);

}  // namespace kelbrin::platform
