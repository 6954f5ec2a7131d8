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

// Room behind the tag for the header of the frame that follows the last one
// in it; no MPEG frame is longer.
constexpr std::size_t LongestFrame = 4 * 1024;
constexpr std::size_t FrameHeaderSize = 4;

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
        const std::optional<bool> overreaches = streamRunsAcross(file, tagSize, length);
        if (!overreaches)
            return {};
        start.id3v2Overreaches = *overreaches;
    } else {
        start.id3v2Tag = headerOfOverlongTag(head, length);
        start.id3v2Overreaches = !start.id3v2Tag.empty();
        const DataStart::Kind container = locateDataStart(head, length).kind;
        if (container == DataStart::Kind::ReadError)
            return {};
        start.wave = container != DataStart::Kind::Plain;
    }
    if (endsInTag) {
        start.kind = TaggedFileStart::Kind::Audio;
        return start;
    }
    switch (locateStream(head, length).kind) {
    case StreamStart::Kind::ReadError:
        return {};
    case StreamStart::Kind::Found:
        start.kind = TaggedFileStart::Kind::Audio;
        return start;
    case StreamStart::Kind::NotFound:
        break;
    }
    start.content = describeContent(head, length);
    if (start.content.kind == FileContent::Kind::ReadError)
        return {};
    start.kind = TaggedFileStart::Kind::NotAudio;
    return start;
}

}  // namespace kelbrin
