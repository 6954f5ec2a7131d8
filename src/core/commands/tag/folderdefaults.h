// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>

namespace kelbrin {

// What the Album and Artist fields hold for the files of a folder, as UTF-8.
struct FolderDefaults {
    std::string album;   // the folder's own name
    std::string artist;  // the name of the folder above it
};

// Names too long for a tag field are cut to one character less and end in
// '#', so that the user sees the cut; at the root both are empty.
FolderDefaults folderDefaults(const std::filesystem::path& folder);

}  // namespace kelbrin
