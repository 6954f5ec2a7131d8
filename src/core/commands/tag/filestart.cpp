// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/filestart.h"

#include "files/file.h"
#include "formats/id3v2/id3v2.h"
#include "formats/mpeg/frameheader.h"
#include "formats/riff/mp3data.h"

#include <algorithm>
#include <array>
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

// Whether the frames of a stream run across `end`, the end of the tag that
// begins the file: a header in its last bytes whose frame reaches `end` or
// beyond, and a header where that frame ends. Bytes of frames inside the
// tag (a picture's) may look like one header, but rarely like two in a row
// that go on behind it.
std::optional<bool> streamRunsAcross(File& file, std::int64_t end, std::int64_t length)
{
    const std::int64_t from = std::max<std::int64_t>(id3v2::HeaderSize, end - static_cast<std::int64_t>(LongestFrame));
    const std::int64_t to = std::min<std::int64_t>(length, end + static_cast<std::int64_t>(LongestFrame + FrameHeaderSize));
    if (from >= end)
        return false;
    std::vector<std::byte> bytes(static_cast<std::size_t>(to - from));
    if (file.readAt(from, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
        return std::nullopt;
    const std::span<const std::byte> window(bytes);
    for (std::size_t offset = 0; from + static_cast<std::int64_t>(offset) < end && offset + FrameHeaderSize <= window.size(); ++offset) {
        const std::size_t next = offset + mpegFrameLength(window.subspan(offset));
        if (next == offset || from + static_cast<std::int64_t>(next) < end)
            continue;
        if (next + FrameHeaderSize <= window.size() && mpegFrameLength(window.subspan(next)) != 0)
            return true;
    }
    return false;
}

// The header of an ID3v2 tag at the file's start that claims more bytes
// than the file holds; empty when there is none.
std::vector<std::byte> headerOfOverlongTag(FileHead& head, std::int64_t length)
{
    std::array<std::byte, id3v2::HeaderSize> header{};
    if (head.readAt(0, header.data(), header.size()) != static_cast<std::int64_t>(header.size()) || id3v2TagSize(header) <= length)
        return {};
    return {header.begin(), header.end()};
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
    DataStart::Kind container = DataStart::Kind::Plain;
    if (tagSize > 0) {
        start.id3v2Tag.resize(static_cast<std::size_t>(tagSize));
        if (file.readAt(0, start.id3v2Tag.data(), start.id3v2Tag.size()) != tagSize)
            return {};
        searchFrom = behindTags(head, tagSize, length);
        const std::optional<bool> overreaches = streamRunsAcross(file, tagSize, length);
        if (searchFrom < 0 || !overreaches)
            return {};
        start.id3v2Overreaches = *overreaches;
    } else {
        start.id3v2Tag = headerOfOverlongTag(head, length);
        start.id3v2Overreaches = !start.id3v2Tag.empty();
        container = locateDataStart(head, length).kind;
        start.wave = container != DataStart::Kind::Plain;
    }
    switch (container) {
    case DataStart::Kind::ReadError:
        return {};
    case DataStart::Kind::Wrapped:
        start.kind = TaggedFileStart::Kind::Audio;
        return start;
    case DataStart::Kind::NotMpeg:
        start.kind = endsInTag ? TaggedFileStart::Kind::Audio : TaggedFileStart::Kind::NotAudio;
        return start;
    case DataStart::Kind::Plain:
        break;
    }
    if (endsInTag) {
        start.kind = TaggedFileStart::Kind::Audio;
        return start;
    }
    const std::optional<bool> audio = audioFrom(file, searchFrom, length);
    if (!audio)
        return {};
    start.kind = *audio ? TaggedFileStart::Kind::Audio : TaggedFileStart::Kind::NotAudio;
    return start;
}

}  // namespace kelbrin
