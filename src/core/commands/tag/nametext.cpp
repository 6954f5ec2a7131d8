// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/nametext.h"

#include "files/filesystem.h"

namespace kelbrin {

std::string fileNameText(const std::filesystem::path& path) { return utf8FromPath(path.filename()); }

}  // namespace kelbrin
