// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kelbrin {

class File;

namespace riff {
inline constexpr std::int64_t ChunkHeaderSize = 8;   // identifier and 32-bit size
inline constexpr std::int64_t FormTypeOffset = 8;    // "WAVE" behind "RIFF" and its size
inline constexpr std::int64_t FirstChunkOffset = 12;
// Real wave files hold a handful of chunks before their data; a walk that
// meets more is reading a damaged file, and would otherwise take as long
// as the file is large.
inline constexpr int MaxChunksBeforeData = 1024;
}  // namespace riff

// Where the MP3 data of a file begin, as far as its container says.
struct DataStart {
    enum class Kind {
        Plain,       // no RIFF header: the data start at 0
        Wrapped,     // the payload of a data chunk holding MPEG audio: WAVE of format 0x0055, or RMP3
        NotMpeg,     // a RIFF file without a data chunk, or of another format
        ReadError,
    };
    Kind kind = Kind::ReadError;
    std::int64_t offset = 0;
    // The format tag that made a wave file NotMpeg, where it had one.
    std::optional<std::uint16_t> formatTag;
    // Where an RMP3 file's data chunk ends: nothing behind it belongs to
    // the stream. A wave file's data run to the file's end (a tag may follow).
    std::optional<std::int64_t> payloadEnd = std::nullopt;
};

// A window of a file's bytes, starting with its first ones: a usual wave
// file's chunk headers and the start of its stream lie in them, so that
// looking for the stream reads the disk once rather than once per chunk.
// A read outside the window moves it there.
class FileHead {
public:
    static constexpr std::size_t Size = 4096;

    explicit FileHead(File& file);
    // As File::readAt, served from the window.
    std::int64_t readAt(std::int64_t offset, std::byte* data, std::size_t size);

private:
    bool holds(std::int64_t offset, std::size_t size) const;

    File& file_;
    std::array<std::byte, Size> bytes_{};
    std::int64_t start_ = 0;   // the file offset of `bytes_[0]`
    std::int64_t count_ = 0;   // how many of `bytes_` the file filled
};

// Walks the chunks of a RIFF file rather than trusting fixed offsets, so that
// size fields which happen to hold stream bytes are never taken for the stream.
DataStart locateDataStart(FileHead& file, std::int64_t length);

// Extraction looks for the standard frame start at this many positions
// from the data start, as it always has.
inline constexpr std::int64_t StreamSearchWindow = 100;
// Junk, or an unknown container, may stand between the tags and the first
// frame: the stream is looked for this far behind them.
inline constexpr std::int64_t FrameSearchReach = 64 * 1024;

inline constexpr std::int64_t SyncNotFound = -1;
inline constexpr std::int64_t SyncReadError = -2;

// The position of the first FF FB 90 at one of the `StreamSearchWindow`
// positions from `from` on, seen whole even near the window's end;
// SyncNotFound when there is none, SyncReadError when the file cannot be read.
std::int64_t findStandardSync(FileHead& file, std::int64_t from);

// The size of the well-formed ID3v2 tag that begins at `offset` and ends
// within the file's `length`; 0 when there is none, -1 when the file cannot
// be read.
std::int64_t id3v2TagSizeAt(FileHead& file, std::int64_t offset, std::int64_t length);

// Where the bytes behind the ID3v2 tags that follow each other from
// `offset` on begin (a doubled tag is two); -1 when the file cannot be read.
std::int64_t behindId3v2Tags(FileHead& file, std::int64_t offset, std::int64_t length);

// Whether a Layer III frame begins at `offset`: a header of a known frame
// size, and with NextFrame also a header of the same stream right behind it
// (or the end of the file).
enum class FrameConfirmation { HeaderAlone, NextFrame };
bool isLayer3FrameStart(FileHead& file, std::int64_t offset, std::int64_t length, FrameConfirmation confirmation);

// Where a file's stream begins, behind its container and behind an ID3v2 tag
// that opens the container's data.
struct StreamStart {
    enum class Kind { Found, NotFound, ReadError };
    Kind kind = Kind::NotFound;
    std::int64_t dataStart = 0;      // where the container's data begin: 0 for a plain file
    std::int64_t leadingTagSize = 0; // the first ID3v2 tag at `dataStart`, or 0
    std::int64_t sync = 0;           // the stream's first frame
    std::optional<std::int64_t> dataEnd = std::nullopt; // an RMP3 file's data chunk end
};

// The one search for a Layer III stream, which every command that reads a
// stream uses: behind the container's header and any ID3v2 tags, a Layer
// III header right there, else the first of two frame headers of one
// stream in a row (a frame that ends the file counts as followed) within
// `FrameSearchReach`. A header right behind the tags stands alone, so that
// a standard stream begins where its file does, and so does the standard
// frame start in the `StreamSearchWindow` bytes behind them.
StreamStart locateStream(FileHead& file, std::int64_t length);

// What "to Mp3" copies out of a wave file, so that it gives back what was
// wrapped: in the `StreamSearchWindow` bytes behind the data start and its
// leading tag, a Layer III frame right there, else the standard frame start,
// else any Layer III frame start that another follows; a leading tag alone
// also marks the start of what was wrapped.
StreamStart locateExtractedStream(FileHead& file, std::int64_t length);

}  // namespace kelbrin
