// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/options.h"

#include <string>

namespace kelbrin::cli {

// The program's own help, or one command's.
std::string helpText(Command command);
std::string versionText();
// The line after a usage error that says where to find help.
std::string helpHint(Command command);

}  // namespace kelbrin::cli
