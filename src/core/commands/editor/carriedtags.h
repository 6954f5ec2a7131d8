// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/editor/editoutput.h"
#include "commands/editor/loadedstream.h"
#include "files/copy.h"

#include <cstdint>
#include <span>

namespace kelbrin {

// A stretch of an input file's bytes.
struct ByteRange {
    std::int64_t from = 0;
    std::int64_t count = 0;
};

// The tags that every MP3 output of Cut and Join carries, so that a part or
// a join keeps the title, artist, picture and the rest of the file it came
// from: File 1's ID3v2 tag in front of the stream and its ID3v1 tag behind
// it, whole and as they stand in File 1. A count of 0 where File 1 has none.
// Wave outputs carry none: their header leaves no room for a tag in front.
struct CarriedTags {
    ByteRange id3v2;
    ByteRange id3v1;
};

CarriedTags carriedTags(const LoadedStream& first, const StreamExtent& extent);

// Copies `range` of `input` to where `output` stands; a success when it got through.
EditOutcome copyRange(LoadedStream& input, ByteRange range, File& output, const EditOutput& shown,
                      std::span<std::byte> buffer, CopyMeter& meter);

}  // namespace kelbrin
