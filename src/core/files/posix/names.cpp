// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Names on POSIX systems: bytes, as the file system gives them.
#include "files/filesystem.h"

namespace kelbrin {

std::filesystem::path pathFromUtf8(std::string_view text)
{
    // The user interface hands names over as the file system gave them;
    // taking them unchanged keeps any name reachable.
    return std::filesystem::path(std::string(text));
}

std::string narrowName(const std::filesystem::path& name) { return name.string(); }

std::string utf8FromPath(const std::filesystem::path& path) { return path.string(); }

}  // namespace kelbrin
