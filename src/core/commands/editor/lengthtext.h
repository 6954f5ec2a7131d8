// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace kelbrin {

// A playing length as the editor shows it: minutes in at least two places
// (a blank in front of a single digit), seconds and milliseconds, as in
// " 1:40,000".
std::string lengthText(std::int64_t milliseconds);
// The same without the blank in front, for use inside a sentence: "0:41,000".
std::string trimmedLengthText(std::int64_t milliseconds);

}  // namespace kelbrin
