// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/content/filecontent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelbrin {

class File;

// What Set Tag needs to know of a file's start before it tags it.
struct TaggedFileStart {
    enum class Kind { Audio, NotAudio, ReadError };
    Kind kind = Kind::ReadError;
    // The whole ID3v2 tag that begins the file; empty when none does. Where
    // its header claims more than the file holds, only that header.
    std::vector<std::byte> id3v2Tag;
    // The tag's size claims bytes that are not its own: more than the file
    // holds, or the first frames of the stream behind it.
    bool id3v2Overreaches = false;
    // A wave file ("RIFF"): nothing may stand in front of its header.
    bool wave = false;
    // What a file that is NotAudio holds instead.
    FileContent content;
};

// Only a file that holds MPEG audio is tagged: one that already ends in an
// ID3v1 tag, or one whose Layer III stream the editor would find (in a plain
// file or a wave file's payload, behind ID3v2 tags and junk). An ID3v2 tag
// alone, a JPEG, a playlist or a PCM wave file does not.
TaggedFileStart readTaggedFileStart(File& file, std::int64_t length, bool endsInTag);

}  // namespace kelbrin
