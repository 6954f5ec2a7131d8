// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

namespace kelbrin {

// A folder as its parent folder and its own name, the last component whole
// (dots belong to it). The root has no name and is its own parent.
struct FolderPieces {
    std::filesystem::path parent;
    std::filesystem::path name;
};

FolderPieces splitFolder(const std::filesystem::path& folder);

}  // namespace kelbrin
