// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelbrin {

// Where to cut, as typed: minutes, seconds and milliseconds, each taken as
// the number typed (5 ms is 5 ms; 99 seconds are 99 seconds).
struct CutPosition {
    std::int64_t minutes = 0;
    std::int64_t seconds = 0;
    std::int64_t milliseconds = 0;
};

// Reads three unsigned decimal numbers, each after optional blanks, with
// exactly one character of any kind between them; what follows the third
// is ignored. nullopt when any of the three is missing.
std::optional<CutPosition> parseCutPosition(std::string_view text);

// The position in milliseconds.
std::int64_t cutMillisecondCount(const CutPosition& position);

// The byte count of a standard stream up to that position.
std::int64_t cutByteCount(const CutPosition& position);

}  // namespace kelbrin
