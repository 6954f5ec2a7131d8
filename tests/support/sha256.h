// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace kelbrin::test {

// The SHA-256 digest of `bytes` as 64 lower-case hex digits.
std::string sha256Hex(std::span<const std::byte> bytes);

}  // namespace kelbrin::test
