// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/cutposition.h"

#include "formats/riff/waveheader.h"

namespace kelbrin {

namespace {

constexpr int Numbers = 3;
// More digits than any field holds; bounds the arithmetic far below overflow.
constexpr int MaxDigits = 9;
constexpr std::int64_t DecimalBase = 10;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads a number at `at` after blanks, moving `at` past it.
std::optional<std::int64_t> readNumber(std::string_view text, std::size_t& at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    std::int64_t value = 0;
    int digits = 0;
    for (; at < text.size() && isDigit(text[at]); ++at) {
        if (++digits > MaxDigits)
            return std::nullopt;
        value = value * DecimalBase + (text[at] - '0');
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<CutPosition> parseCutPosition(std::string_view text)
{
    std::int64_t numbers[Numbers] = {};
    std::size_t at = 0;
    for (int i = 0; i < Numbers; ++i) {
        // The separators are not checked: any single character will do.
        if (i > 0) {
            if (at >= text.size())
                return std::nullopt;
            ++at;
        }
        const std::optional<std::int64_t> number = readNumber(text, at);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    return CutPosition{numbers[0], numbers[1], numbers[2]};
}

std::int64_t cutMillisecondCount(const CutPosition& position)
{
    return (position.minutes * SecondsPerMinute + position.seconds) * MillisecondsPerSecond + position.milliseconds;
}

std::int64_t cutByteCount(const CutPosition& position)
{
    return cutMillisecondCount(position) * StandardBytesPerMillisecond;
}

}  // namespace kelbrin
