// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/fileoutcome.h"
#include "files/reason.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelbrin {

// Where the two playlists of a folder go. The folder playlist lies in the
// folder and lists bare names; the parent playlist lies in the folder above,
// is named after the artist and the folder, and leads into the folder.
struct PlaylistPlan {
    std::filesystem::path folderPlaylist;
    // Empty when the artist text cannot be part of a file name.
    std::filesystem::path parentPlaylist;
    // Why, when it is empty: the character that a name cannot hold.
    FailureReason parentPlaylistRefusal;
    // The playlists' file names as UTF-8, for the status log.
    std::string folderPlaylistName;
    std::string parentPlaylistName;
    // What each line of the parent playlist begins with: the folder's name
    // and the platform's separator, as the file system stores them.
    std::string parentLinePrefix;
};

PlaylistPlan planPlaylists(const std::filesystem::path& folder, const std::string& artistText);

// One playlist that Create .m3u would write, or why it cannot: a parent
// playlist that cannot be named, or a read-only playlist already there.
struct PlannedPlaylist {
    std::filesystem::path path;
    std::string name;
    FailureReason refusal;
};
std::array<PlannedPlaylist, 2> plannedPlaylists(const PlaylistPlan& plan);

// A selected file's line, or its refusal: a line break inside a name would
// make two lines of one entry.
FileOutcome planPlaylistEntry(const std::string& name);

// False for a text that would change what a file name means or that no
// file system accepts in a name: separators, a drive colon, wildcards,
// quotes, redirections and control characters.
bool canBePartOfFileName(std::string_view text);

// Why `text` cannot be part of a file name, naming its first such character;
// empty when it can.
FailureReason fileNameRefusal(std::string_view text);

}  // namespace kelbrin
