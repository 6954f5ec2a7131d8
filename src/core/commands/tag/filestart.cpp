#include "commands/tag/filestart.h"

#include "files/file.h"
#include "formats/mpeg/frameheader.h"
#include "formats/riff/mp3data.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace kelbrin {

namespace {

// Junk, or an unknown container, may stand before the first frame header.
constexpr std::size_t FrameSearchSize = 64 * 1024;
// Room behind the search for the header of the frame that follows the last
// one found; no MPEG frame is longer.
constexpr std::size_t LongestFrame = 4 * 1024;
constexpr std::size_t FrameHeaderSize = 4;

// A header at the very start is taken alone, as is one whose frame runs to
// the end of the audio; elsewhere the next frame must follow it, since any
// bytes may hold something that looks like one header.
bool holdsFrameHeader(std::span<const std::byte> start, std::int64_t audioEnd)
{
    for (std::size_t offset = 0; offset + FrameHeaderSize <= start.size() && offset < FrameSearchSize; ++offset) {
        const std::size_t length = mpegFrameLength(start.subspan(offset));
        if (length == 0)
            continue;
        const std::size_t next = offset + length;
        if (offset == 0 || static_cast<std::int64_t>(next) >= audioEnd)
            return true;
        if (next + FrameHeaderSize <= start.size() && mpegFrameLength(start.subspan(next)) != 0)
            return true;
    }
    return false;
}

// Where the bytes behind the ID3v2 tags that follow each other from
// `offset` on begin; -1 when the file cannot be read.
std::int64_t behindTags(FileHead& head, std::int64_t offset, std::int64_t length)
{
    for (;;) {
        const std::int64_t size = id3v2TagSizeAt(head, offset, length);
        if (size <= 0)
            return size < 0 ? size : offset;
        offset += size;
    }
}

// Whether MPEG audio begins within the search's reach from `from`, as
// `holdsFrameHeader` tells; nullopt when the file cannot be read.
std::optional<bool> audioFrom(File& file, std::int64_t from, std::int64_t length)
{
    const std::int64_t left = length - from;
    std::vector<std::byte> bytes(static_cast<std::size_t>(std::min<std::int64_t>(left, FrameSearchSize + LongestFrame)));
    const std::int64_t read = file.readAt(from, bytes.data(), bytes.size());
    if (read < 0)
        return std::nullopt;
    bytes.resize(static_cast<std::size_t>(read));
    return holdsFrameHeader(bytes, left);
}

}  // namespace

TaggedFileStart readTaggedFileStart(File& file, std::int64_t length, bool endsInTag)
{
    TaggedFileStart start;
    FileHead head(file);
    const std::int64_t tagSize = id3v2TagSizeAt(head, 0, length);
    if (tagSize < 0)
        return start;
    std::int64_t searchFrom = 0;
    if (tagSize > 0) {
        start.id3v2Tag.resize(static_cast<std::size_t>(tagSize));
        if (file.readAt(0, start.id3v2Tag.data(), start.id3v2Tag.size()) != tagSize)
            return {};
        searchFrom = behindTags(head, tagSize, length);
        if (searchFrom < 0)
            return {};
    }
    if (endsInTag) {
        start.kind = TaggedFileStart::Kind::Audio;
        return start;
    }
    if (tagSize == 0) {
        const DataStart data = locateDataStart(head, length);
        switch (data.kind) {
        case DataStart::Kind::ReadError:
            return start;
        case DataStart::Kind::Wrapped:
            start.kind = TaggedFileStart::Kind::Audio;
            return start;
        case DataStart::Kind::NotMpeg:
            start.kind = TaggedFileStart::Kind::NotAudio;
            return start;
        case DataStart::Kind::Plain:
            break;
        }
    }
    const std::optional<bool> audio = audioFrom(file, searchFrom, length);
    if (!audio)
        return {};
    start.kind = *audio ? TaggedFileStart::Kind::Audio : TaggedFileStart::Kind::NotAudio;
    return start;
}

}  // namespace kelbrin
