// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace kelbrin::cli {

// UTF-8 text in composed form (NFC), as the window composes what is typed
// into its fields: the system's own Unicode tables, never ours. Text that
// cannot be composed is returned as it is.
std::string composed(const std::string& text);

}  // namespace kelbrin::cli
