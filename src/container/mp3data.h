#pragma once

#include <cstdint>

namespace kelbrin {

class File;

namespace riff {
inline constexpr std::int64_t ChunkHeaderSize = 8;   // identifier and 32-bit size
inline constexpr std::int64_t FormTypeOffset = 8;    // "WAVE" behind "RIFF" and its size
inline constexpr std::int64_t FirstChunkOffset = 12;
}  // namespace riff

// Where the MP3 data of a file begin, as far as its container says.
struct DataStart {
    enum class Kind {
        Plain,       // no RIFF header: the data start at 0
        Wrapped,     // the payload of a RIFF file's data chunk holding MPEG Layer 3
        NotMpeg,     // a RIFF file without a data chunk, or of another format
        ReadError,
    };
    Kind kind = Kind::ReadError;
    std::int64_t offset = 0;
};

// Walks the chunks of a RIFF file rather than trusting fixed offsets, so that
// size fields which happen to hold stream bytes are never taken for the stream.
DataStart locateDataStart(File& file, std::int64_t length);

// Standard streams are looked for in this many bytes from the data start.
inline constexpr std::int64_t StreamSearchWindow = 100;

// The position of the first FF FB 90 at one of the `StreamSearchWindow`
// positions from `from` on, seen whole even near the window's end; -1 when
// there is none, -2 on a read error.
std::int64_t findStandardSync(File& file, std::int64_t from);

}  // namespace kelbrin
