/*
 * Cuts names at the last dot, which stays with the extension.
 */
#include "tagging/nametext.h"

#include "files/filesystem.h"

namespace kelbrin {

std::string fileNameText(const std::filesystem::path& path) { return utf8FromPath(path.filename()); }

NamePieces splitNameText(std::string_view fileName)
{
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return {std::string(fileName), {}};
    // "a.b.mp3" gives "a.b" and ".mp3"; ".mp3" gives an empty base.
    return {std::string(fileName.substr(0, dot)), std::string(fileName.substr(dot))};
}

}  // namespace kelbrin
