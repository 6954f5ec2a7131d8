#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelbrin {

class File;

// What Set Tag needs to know of a file's start before it tags it.
struct TaggedFileStart {
    enum class Kind { Audio, NotAudio, ReadError };
    Kind kind = Kind::ReadError;
    // The whole ID3v2 tag that begins the file; empty when none does.
    std::vector<std::byte> id3v2Tag;
};

// Only a file that holds MPEG audio is tagged: one that begins with an
// ID3v2 tag, a wave file of MPEG audio, one whose first 64 KiB hold an MPEG
// frame header (at their start, or followed by a second one), or one that
// already ends in an ID3v1 tag. A JPEG, a playlist or a PCM wave file does not.
TaggedFileStart readTaggedFileStart(File& file, std::int64_t length, bool endsInTag);

}  // namespace kelbrin
