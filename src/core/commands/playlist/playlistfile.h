// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/playlist/playlistplan.h"
#include "files/outputfile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelbrin {

// One playlist being written. It appears, complete, only when committed; a
// playlist already there is replaced whole or, on any failure, kept as it was.
class PlaylistFile {
public:
    // A planned playlist with a refusal fails at once, for that reason.
    explicit PlaylistFile(const PlannedPlaylist& planned);

    // Starts the new file.
    void create();
    // Adds one line of bytes, as the file system stores names.
    void addLine(std::string_view line);
    // Puts the playlist in place; it failed when it could not be written
    // whole, and is not confirmed when only its folder's flush failed.
    Commit commit();

    const std::string& name() const { return name_; }

private:
    std::filesystem::path path_;
    std::string name_;
    std::optional<OutputFile> output_;
    bool failed_ = false;
    FailureReason reason_;
    void fail(FailureReason reason);
};

}  // namespace kelbrin
