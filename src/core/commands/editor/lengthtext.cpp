// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/lengthtext.h"

#include "formats/riff/waveheader.h"

#include <cstdio>

namespace kelbrin {

namespace {
// Splits a length into minutes, seconds and milliseconds by whole-number division and prints them;
// the trimmed form reuses that text.
constexpr std::int64_t MillisecondsPerMinute = MillisecondsPerSecond * SecondsPerMinute;
}  // namespace

std::string lengthText(std::int64_t milliseconds)
{
    // Minutes never carry into hours: 3600000 ms gives 60.
    const std::int64_t minutes = milliseconds / MillisecondsPerMinute;
    // Whole seconds less those the minutes hold: 100000 ms gives 100 - 1 * 60 = 40.
    const std::int64_t seconds = milliseconds / MillisecondsPerSecond - minutes * SecondsPerMinute;
    const std::int64_t rest = milliseconds - minutes * MillisecondsPerMinute - seconds * MillisecondsPerSecond;
    // Room for any 64-bit count of minutes and the fixed rest.
    char text[48];
    std::snprintf(text, sizeof text, "%2lld:%02lld,%03lld", static_cast<long long>(minutes),
                  static_cast<long long>(seconds), static_cast<long long>(rest));
    return text;
}

std::string trimmedLengthText(std::int64_t milliseconds)
{
    std::string text = lengthText(milliseconds);
    // The text always holds digits, so a character other than a blank is found.
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

}  // namespace kelbrin
