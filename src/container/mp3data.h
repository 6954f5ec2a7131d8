#pragma once

#include <array>
#include <cstddef>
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

// The first bytes of a file, read once: a usual wave file's chunk headers
// and the start of its stream lie in them, so that looking for the stream
// reads the disk once rather than once per chunk.
class FileHead {
public:
    static constexpr std::size_t Size = 4096;

    explicit FileHead(File& file);
    // As File::readAt, served from the bytes read at the start when they
    // hold the whole range.
    std::int64_t readAt(std::int64_t offset, std::byte* data, std::size_t size);

private:
    File& file_;
    std::array<std::byte, Size> bytes_{};
    std::int64_t count_ = 0;   // how many of `bytes_` the file filled
};

// Walks the chunks of a RIFF file rather than trusting fixed offsets, so that
// size fields which happen to hold stream bytes are never taken for the stream.
DataStart locateDataStart(FileHead& file, std::int64_t length);

// Standard streams are looked for in this many bytes from the data start.
inline constexpr std::int64_t StreamSearchWindow = 100;

inline constexpr std::int64_t SyncNotFound = -1;
inline constexpr std::int64_t SyncReadError = -2;

// The position of the first FF FB 90 at one of the `StreamSearchWindow`
// positions from `from` on, seen whole even near the window's end;
// SyncNotFound when there is none, SyncReadError when the file cannot be read.
std::int64_t findStandardSync(FileHead& file, std::int64_t from);

}  // namespace kelbrin
