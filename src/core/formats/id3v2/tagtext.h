// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace kelbrin {

// The text fields that players show, as UTF-8; empty where a tag has none.
struct TagText {
    std::string title;
    std::string artist;
    std::string album;
    std::string year;
    std::string comment;
    std::string track;
    // TPE2, which players group albums by.
    std::string albumArtist{};
};

// The fields of the ID3v2 tag `tag` (all of it). Versions 2.3 and 2.4 are
// read frame by frame as Set Tag writes them; what that cannot take apart
// (version 2.2, frames that do not add up) is left to TagLib, and is nullopt
// when this build has none.
std::optional<TagText> readId3v2Text(std::span<const std::byte> tag);

// The library that reads and renders ID3v2 frames, with its version; empty
// when this build has none.
std::string id3v2LibraryName();

}  // namespace kelbrin
