#include "commands/tag/filestart.h"

#include "files/file.h"
#include "formats/mpeg/frameheader.h"
#include "formats/riff/mp3data.h"

#include <algorithm>
#include <span>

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

}  // namespace

TaggedFileStart readTaggedFileStart(File& file, std::int64_t length, bool endsInTag)
{
    TaggedFileStart start;
    FileHead head(file);
    const std::int64_t tagSize = id3v2TagSizeAt(head, 0, length);
    if (tagSize < 0)
        return start;
    if (tagSize > 0) {
        start.id3v2Tag.resize(static_cast<std::size_t>(tagSize));
        if (file.readAt(0, start.id3v2Tag.data(), start.id3v2Tag.size()) != tagSize)
            return {};
        start.kind = TaggedFileStart::Kind::Audio;
        return start;
    }
    if (endsInTag) {
        start.kind = TaggedFileStart::Kind::Audio;
        return start;
    }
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
    std::vector<std::byte> bytes(static_cast<std::size_t>(std::min<std::int64_t>(length, FrameSearchSize + LongestFrame)));
    const std::int64_t read = file.readAt(0, bytes.data(), bytes.size());
    if (read < 0)
        return start;
    bytes.resize(static_cast<std::size_t>(read));
    start.kind = holdsFrameHeader(bytes, length) ? TaggedFileStart::Kind::Audio : TaggedFileStart::Kind::NotAudio;
    return start;
}

}  // namespace kelbrin
