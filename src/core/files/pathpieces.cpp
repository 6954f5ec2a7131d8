// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/pathpieces.h"

#include "files/filesystem.h"

#include <algorithm>

namespace kelbrin {

// Cuts, rebuilds and checks file names; splitName() and withExtension() both rely on
// splitNameText() for where the extension starts.
NamePieces splitName(const std::filesystem::path& path)
{
    return splitNameText(utf8FromPath(path.filename()));
}

NamePieces splitNameText(std::string_view fileName)
{
    // "a.tar.gz" gives "a.tar" and ".gz".
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return {std::string(fileName), {}};
    return {std::string(fileName.substr(0, dot)), std::string(fileName.substr(dot))};
}

std::filesystem::path withExtension(const std::filesystem::path& path, std::string_view extension)
{
    const NamePieces pieces = splitName(path);
    // The dot is added here: "a.mp3" with "flac" gives "a.flac", and an empty extension leaves
    // "a.".
    return path.parent_path() / pathFromUtf8(pieces.base + '.' + std::string(extension));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

bool isNameInFolder(std::string_view name)
{
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
        return false;
    const std::filesystem::path path = pathFromUtf8(name);
    // "sub/a" differs from its last component "a", so it is refused.
    return path == path.filename() && !path.has_root_path();
}

}  // namespace kelbrin
