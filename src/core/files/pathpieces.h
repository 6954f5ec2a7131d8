// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelbrin {

// A file name cut at the last dot of its last component. The extension keeps
// its dot and is empty when there is no dot; a name that begins with its only
// dot (".mp3") is all extension.
struct NamePieces {
    std::string base;
    std::string extension;
};

NamePieces splitName(const std::filesystem::path& path);
// The same cut for a file name held as text.
NamePieces splitNameText(std::string_view fileName);

// The same folder and base name with another extension, given without its dot.
std::filesystem::path withExtension(const std::filesystem::path& path, std::string_view extension);

// A name of a file in a folder: one component of this system's paths, not
// "." or "..". Names read from a file (a record a run left) must be, or they
// could lead out of the folder.
bool isNameInFolder(std::string_view name);

// Compares ASCII letters without regard to case, every other byte exactly.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// Inline: sorting a folder of 100,000 names calls it millions of times.
inline char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace kelbrin
