/*
 * Splits file names at the last dot, replaces extensions and compares text without regard to ASCII
 * case.
 */
#include "files/pathpieces.h"

#include <algorithm>

namespace kelbrin {

NamePieces splitName(const std::filesystem::path& path)
{
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return {name, {}};
    // The dot stays with the extension: "a.b.mp3" gives "a.b" and ".mp3".
    return {name.substr(0, dot), name.substr(dot)};
}

std::filesystem::path withExtension(const std::filesystem::path& path, std::string_view extension)
{
    const NamePieces pieces = splitName(path);
    // The extension is passed without its dot: "song.wav" with "mp3" gives "song.mp3".
    return path.parent_path() / (pieces.base + '.' + std::string(extension));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace kelbrin
