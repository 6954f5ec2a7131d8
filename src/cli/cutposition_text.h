// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace kelbrin::cli {

// A cut position as typed on a command line, in the form the editor reads:
// minutes, a colon, seconds below 60, and optionally a decimal point or
// comma with one to three digits of a fraction of a second. "1:05" becomes
// "1:05,000", and "1:05.25" and "1:05,25" become "1:05,250". nullopt for
// anything else.
std::optional<std::string> editorCutPosition(const std::string& typed);

}  // namespace kelbrin::cli
