// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kelbrin::cli {

// `text` as it may be shown on a terminal: every control character (C0, DEL,
// C1) and every byte that is not part of well-formed UTF-8 becomes one '?',
// as ls shows names. A file name may hold any of them, and a terminal would
// take them for commands (move the cursor, set the title, erase the line).
std::string terminalSafe(std::string_view text);

}  // namespace kelbrin::cli
