// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/playlist/playlistplan.h"

#include "files/failurereason.h"
#include "files/filesystem.h"
#include "commands/tag/folderpieces.h"
#include "texts/messages.h"

#include <algorithm>

namespace kelbrin {

namespace {

// Works out where the two playlists go, what they are called and what rules one out, without
// writing anything. planPlaylists derives names and paths from the folder and the artist text, and
// plannedPlaylists turns that plan into a pair whose order callers rely on: folder first, parent
// second. A refusal travels as data with its own playlist, so the other can still be written.
constexpr std::string_view PlaylistExtension = ".m3u";
constexpr std::string_view ArtistSeparator = " - ";
constexpr std::string_view ForbiddenInNames = "/\\:*?\"<>|";
constexpr unsigned char LastControlCharacter = 0x1F;
constexpr unsigned char DeleteCharacter = 0x7F;

bool isForbidden(char c)
{
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass for a control
    // character; as unsigned it is 195 and allowed.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= LastControlCharacter || byte == DeleteCharacter
        || ForbiddenInNames.find(c) != std::string_view::npos;
}

}  // namespace

bool canBePartOfFileName(std::string_view text) { return std::ranges::none_of(text, isForbidden); }

FailureReason fileNameRefusal(std::string_view text)
{
    const auto forbidden = std::ranges::find_if(text, isForbidden);
    if (forbidden == text.end())
        return {};
    // isForbidden has only two grounds, so a character outside the printable list must be a
    // control character.
    if (ForbiddenInNames.find(*forbidden) == std::string_view::npos)
        return Reason::ControlCharacter;
    return FailureReason::forbiddenCharacter(*forbidden);
}

PlaylistPlan planPlaylists(const std::filesystem::path& folder, const std::string& artistText)
{
    const FolderPieces pieces = splitFolder(folder);
    const std::string folderName = utf8FromPath(pieces.name);
    const std::filesystem::path folderPath = pieces.parent / pieces.name;

    PlaylistPlan plan;
    plan.folderPlaylistName = folderName + std::string(PlaylistExtension);
    plan.folderPlaylist = folderPath / pathFromUtf8(plan.folderPlaylistName);
    // The artist text "Trio" and the folder "Live" give "Trio - Live.m3u".
    plan.parentPlaylistName = artistText + std::string(ArtistSeparator) + plan.folderPlaylistName;
    plan.parentPlaylistRefusal = fileNameRefusal(artistText);
    if (plan.parentPlaylistRefusal.empty())
        plan.parentPlaylist = pieces.parent / pathFromUtf8(plan.parentPlaylistName);
    // The separator is a wide character on Windows; the backslash there is ASCII, so the cast
    // loses nothing.
    plan.parentLinePrefix = narrowName(pieces.name) + static_cast<char>(std::filesystem::path::preferred_separator);
    return plan;
}

std::array<PlannedPlaylist, 2> plannedPlaylists(const PlaylistPlan& plan)
{
    std::array<PlannedPlaylist, 2> playlists{
        PlannedPlaylist{plan.folderPlaylist, plan.folderPlaylistName, {}},
        PlannedPlaylist{plan.parentPlaylist, plan.parentPlaylistName, plan.parentPlaylistRefusal}};
    for (PlannedPlaylist& playlist : playlists) {
        // An earlier refusal is tested first: it keeps its reason, and its empty path is never
        // looked up.
        if (playlist.refusal.empty() && isReadOnly(playlist.path))
            playlist.refusal = Reason::ReadOnly;
    }
    return playlists;
}

FileOutcome planPlaylistEntry(const std::string& name)
{
    if (name.find_first_of("\r\n") != std::string::npos)
        return FileOutcome::refused(messages::notInPlaylist(name));
    return {};
}

}  // namespace kelbrin
