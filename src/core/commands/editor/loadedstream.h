// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"
#include "formats/mpeg/mpegstream.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kelbrin {

// Which length a file shows: what a gapless player plays, or, for the
// standard stream, its bytes at 16 a millisecond (the timeline of a byte cut).
enum class LengthKind { Playing, ByteRate };

// One file of the editor's pair, open for reading only: the editor never
// writes the files it works on, so read-only files can be cut and joined.
struct LoadedStream {
    std::string name;              // as the file list gave it, for the boxes
    std::filesystem::path path;    // resolved against the listed folder
    File file;
    // Where the standard stream begins: 0 for a plain file, inside the data
    // chunk for a RIFF file, and behind an ID3v2 tag that opens either.
    std::int64_t dataOffset = 0;
    // The ID3v2 tag that opens the file's data, which MP3 outputs cut or
    // joined from this file carry; a size of 0 when there is none.
    std::int64_t leadingTagStart = 0;
    std::int64_t leadingTagSize = 0;
    // Whether the stream runs at the standard stream's 16 bytes a millisecond.
    bool standard = false;
    // The stream's frames, as counted when it was loaded; empty only for a
    // standard stream whose frames cannot be walked (the second part of a
    // byte cut starts with a made-up frame start).
    std::optional<MpegStream> frames;
    // What a gapless player plays, when loaded; and for the standard stream
    // its length at the byte rate, as the window shows it without Gapless.
    std::int64_t playingMilliseconds = 0;
    std::int64_t byteRateMilliseconds = 0;

    bool isStandard() const { return standard; }
    std::int64_t milliseconds(LengthKind kind) const
    {
        return standard && kind == LengthKind::ByteRate ? byteRateMilliseconds : playingMilliseconds;
    }
};

// The file's length and its trailing tag as they are now, so that Cut and
// Join work on what the file holds when they run.
struct StreamExtent {
    bool readable = false;
    std::int64_t length = 0;
    std::int64_t tagSize = 0;

    // Bytes from the data offset up to the tag (or the end).
    std::int64_t dataBytes(std::int64_t dataOffset) const;
};

StreamExtent measureStream(File& file, std::int64_t dataOffset);

// The frames of a loaded file: as walked when it was loaded, or walked now
// for the standard stream, which was measured at its constant rate. A part of
// a byte cut, whose first frame is made up, is no Layer III stream to walk.
StreamProbe walkedFrames(LoadedStream& file, const StreamExtent& extent);

// A loaded file, or the text of the box that refuses it.
struct StreamLoadResult {
    std::optional<LoadedStream> file;
    std::string error;
};

// Opens `name` in `folder` and admits it when its MP3 data are the standard
// stream or any other Layer III stream.
StreamLoadResult loadStream(const std::filesystem::path& folder, const std::string& name);

}  // namespace kelbrin
