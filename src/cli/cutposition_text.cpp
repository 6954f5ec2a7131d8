// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cutposition_text.h"

#include "commands/editor/cutposition.h"

#include <algorithm>

namespace kelbrin::cli {

namespace {

constexpr std::size_t MillisecondDigits = 3;
constexpr int SecondsPerMinute = 60;

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string> editorCutPosition(const std::string& typed)
{
    const auto colon = typed.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    const std::string minutes = typed.substr(0, colon);
    const std::string rest = typed.substr(colon + 1);
    // A point or a comma: people type the decimal sign of their own language.
    const auto decimal = rest.find_first_of(".,");
    const std::string seconds = rest.substr(0, decimal);
    std::string fraction = decimal == std::string::npos ? std::string(MillisecondDigits, '0') : rest.substr(decimal + 1);
    if (!allDigits(minutes) || !allDigits(seconds) || !allDigits(fraction) || fraction.size() > MillisecondDigits)
        return std::nullopt;
    fraction.resize(MillisecondDigits, '0');
    std::string position = minutes + ":" + seconds + "," + fraction;
    // Too many digits for the editor's reading gives no position at all.
    const std::optional<CutPosition> read = parseCutPosition(position);
    if (!read || read->seconds >= SecondsPerMinute)
        return std::nullopt;
    return position;
}

}  // namespace kelbrin::cli
