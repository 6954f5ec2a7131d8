// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/pathpieces.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kelbrin {

// The last component of `path` as UTF-8 text.
std::string fileNameText(const std::filesystem::path& path);

}  // namespace kelbrin
