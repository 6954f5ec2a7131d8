// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Texts reach the core as UTF-8, but tags count and store characters, one
// byte each. Names on POSIX are bytes that need not be valid UTF-8, so every
// function here takes a byte that starts no well-formed sequence as one
// character of its own.
namespace kelbrin {

// The character that begins at `position` (inside `text`), which then moves
// past it; no value for a byte that starts no well-formed sequence.
std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& position);

std::size_t characterCount(std::string_view text);

// Whether every byte of `text` belongs to a well-formed sequence.
bool isWellFormedUtf8(std::string_view text);

// At most the first `count` characters, never cut inside one.
std::string_view firstCharacters(std::string_view text, std::size_t count);

// One byte per character: ISO-8859-1 holds the first 256 code points, and
// everything else becomes '?'.
std::string latin1FromUtf8(std::string_view text);

}  // namespace kelbrin
