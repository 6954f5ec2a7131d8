#pragma once

#include "files/pathpieces.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kelbrin {

// The last component of `path` as UTF-8 text.
std::string fileNameText(const std::filesystem::path& path);

// Cuts a file name held as UTF-8 text the way splitName cuts a path, so that
// characters can be counted and names rebuilt without passing through the
// platform's narrow code page.
NamePieces splitNameText(std::string_view fileName);

}  // namespace kelbrin
