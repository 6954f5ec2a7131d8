// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kelbrin::cli {

// A cut position as typed on a command line, in the form the editor reads:
// "1:05" becomes "1:05,000" and "1:05.25" becomes "1:05,250" (a fraction of
// a second). Anything else is handed on as typed, for the editor to take or
// refuse.
std::string editorCutPosition(const std::string& typed);

}  // namespace kelbrin::cli
