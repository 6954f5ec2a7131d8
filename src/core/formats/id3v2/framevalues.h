// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace kelbrin {

// What the text frames of an ID3v2 tag are set to, in UTF-8: Set Tag gives
// them the values of the ID3v1 tag, but whole. No value: the frame stays as it is (a field
// that Previous or NoName keeps); an empty one: the frame goes.
struct Id3v2Values {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> year;
    std::optional<std::string> comment;
    // From a number and a blank that begin the file name ("07 Intro").
    std::optional<std::string> track;
    // TPE2; only an existing frame is set.
    std::optional<std::string> albumArtist{};

    bool setsAnything() const { return title || artist || album || year || comment || track || albumArtist; }
};

}  // namespace kelbrin
