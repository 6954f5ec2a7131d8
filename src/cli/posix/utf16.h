// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unicode/utypes.h>

#include <string>
#include <vector>

namespace kelbrin::cli {

// UTF-8 text as ICU takes it, each byte that is not UTF-8 as U+FFFD.
std::vector<UChar> utf16(const std::string& text, UErrorCode& status);

}  // namespace kelbrin::cli
