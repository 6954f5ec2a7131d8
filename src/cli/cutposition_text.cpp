// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cutposition_text.h"

#include <algorithm>

namespace kelbrin::cli {

namespace {

constexpr std::size_t MillisecondDigits = 3;

bool allDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string editorCutPosition(const std::string& typed)
{
    const auto colon = typed.find(':');
    if (colon == std::string::npos || !allDigits(typed.substr(0, colon)))
        return typed;
    const std::string rest = typed.substr(colon + 1);
    if (allDigits(rest))
        return typed + ",000";
    const auto dot = rest.find('.');
    if (dot == std::string::npos || !allDigits(rest.substr(0, dot)))
        return typed;
    std::string fraction = rest.substr(dot + 1);
    if (!allDigits(fraction) || fraction.size() > MillisecondDigits)
        return typed;
    fraction.resize(MillisecondDigits, '0');
    return typed.substr(0, colon + 1) + rest.substr(0, dot) + "," + fraction;
}

}  // namespace kelbrin::cli
