// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/riff/mp3data.h"

#include "formats/id3v2/id3v2.h"
#include "formats/mpeg/frameheader.h"
#include "formats/riff/waveheader.h"
#include "files/file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelbrin {

namespace {

constexpr char RiffIdentifier[] = "RIFF";
constexpr char WaveFormType[] = "WAVE";
// A RIFF form that holds an MPEG stream in its data chunk, with no format chunk.
constexpr char Mp3FormType[] = "RMP3";
constexpr char FormatChunkId[] = "fmt ";
constexpr char DataChunkId[] = "data";
constexpr std::size_t IdentifierSize = 4;
constexpr std::int64_t FormatTagSize = 2;

bool hasIdentifier(const std::byte* bytes, const char* identifier)
{
    return std::memcmp(bytes, identifier, IdentifierSize) == 0;
}

std::uint32_t littleEndian32(const std::byte* bytes)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[i]);
    return value;
}

bool readAt(FileHead& file, std::int64_t offset, std::byte* data, std::size_t size)
{
    return file.readAt(offset, data, size) == static_cast<std::int64_t>(size);
}

}  // namespace

FileHead::FileHead(File& file) : file_(file)
{
    // A failed read leaves the window empty: every request then goes to the
    // file, which reports the failure where it matters.
    count_ = std::max<std::int64_t>(0, file_.readAt(0, bytes_.data(), bytes_.size()));
}

bool FileHead::holds(std::int64_t offset, std::size_t size) const
{
    return offset >= start_ && offset + static_cast<std::int64_t>(size) <= start_ + count_;
}

std::int64_t FileHead::readAt(std::int64_t offset, std::byte* data, std::size_t size)
{
    if (offset < 0 || size > bytes_.size())
        return file_.readAt(offset, data, size);
    if (!holds(offset, size)) {
        const std::int64_t count = file_.readAt(offset, bytes_.data(), bytes_.size());
        start_ = offset;
        count_ = std::max<std::int64_t>(0, count);
        if (count < 0)
            return count;
    }
    const std::int64_t available = std::min<std::int64_t>(static_cast<std::int64_t>(size), start_ + count_ - offset);
    std::copy_n(bytes_.begin() + (offset - start_), available, data);
    return available;
}

DataStart locateDataStart(FileHead& file, std::int64_t length)
{
    using Kind = DataStart::Kind;
    std::array<std::byte, riff::FirstChunkOffset> riffHeader{};
    if (length < riff::FirstChunkOffset)
        return {Kind::Plain, 0, std::nullopt};
    if (!readAt(file, 0, riffHeader.data(), riffHeader.size()))
        return {Kind::ReadError, 0, std::nullopt};
    if (!hasIdentifier(riffHeader.data(), RiffIdentifier))
        return {Kind::Plain, 0, std::nullopt};
    const bool mp3Form = hasIdentifier(riffHeader.data() + riff::FormTypeOffset, Mp3FormType);
    if (!mp3Form && !hasIdentifier(riffHeader.data() + riff::FormTypeOffset, WaveFormType))
        return {Kind::NotMpeg, 0, std::nullopt};

    std::int64_t chunk = riff::FirstChunkOffset;
    for (int walked = 0; chunk + riff::ChunkHeaderSize <= length; ++walked) {
        if (walked == riff::MaxChunksBeforeData)
            return {Kind::NotMpeg, 0, std::nullopt};
        std::array<std::byte, riff::ChunkHeaderSize> header{};
        if (!readAt(file, chunk, header.data(), header.size()))
            return {Kind::ReadError, 0, std::nullopt};
        const std::int64_t payload = chunk + riff::ChunkHeaderSize;
        const std::int64_t size = littleEndian32(header.data() + IdentifierSize);
        if (hasIdentifier(header.data(), DataChunkId)) {
            DataStart data{Kind::Wrapped, payload, std::nullopt};
            if (mp3Form)
                data.payloadEnd = std::min(length, payload + size);
            return data;
        }
        if (!mp3Form && hasIdentifier(header.data(), FormatChunkId)) {
            std::array<std::byte, FormatTagSize> tag{};
            if (size < FormatTagSize || payload + FormatTagSize > length)
                return {Kind::NotMpeg, 0, std::nullopt};
            if (!readAt(file, payload, tag.data(), tag.size()))
                return {Kind::ReadError, 0, std::nullopt};
            const auto formatTag = static_cast<std::uint16_t>(
                std::to_integer<unsigned>(tag[0]) | std::to_integer<unsigned>(tag[1]) << 8);
            if (formatTag != wave::MpegLayer3FormatTag)
                return {Kind::NotMpeg, 0, formatTag};
        }
        // Chunks of odd size are followed by a pad byte.
        chunk = payload + size + (size & 1);
    }
    return {Kind::NotMpeg, 0, std::nullopt};
}

std::int64_t findStandardSync(FileHead& file, std::int64_t from)
{
    // Two bytes more than the window, so that a match at its last positions is seen whole.
    constexpr std::size_t ReadSize = StreamSearchWindow + StandardSyncSize - 1;
    std::array<std::byte, ReadSize> window{};
    const std::int64_t count = file.readAt(from, window.data(), window.size());
    if (count < 0)
        return SyncReadError;
    const auto end = window.begin() + count;
    const auto match = std::search(window.begin(), end, StandardFrameStart.begin(),
                                   StandardFrameStart.begin() + StandardSyncSize);
    if (match == end || match - window.begin() >= StreamSearchWindow)
        return SyncNotFound;
    return from + (match - window.begin());
}

std::int64_t id3v2TagSizeAt(FileHead& file, std::int64_t offset, std::int64_t length)
{
    std::array<std::byte, id3v2::HeaderSize> header{};
    const std::int64_t count = file.readAt(offset, header.data(), header.size());
    if (count < 0)
        return -1;
    if (count < static_cast<std::int64_t>(header.size()))
        return 0;
    const std::int64_t size = id3v2TagSize(header);
    // A tag that claims more than the file holds is not one.
    return size <= length - offset ? size : 0;
}

bool isLayer3FrameStart(FileHead& file, std::int64_t offset, std::int64_t length, FrameConfirmation confirmation)
{
    std::array<std::byte, mpeg::FrameHeaderSize> bytes{};
    if (!readAt(file, offset, bytes.data(), bytes.size()))
        return false;
    const std::optional<FrameHeader> header = parseFrameHeader(bytes);
    if (!header || !isWalkableLayer3(*header))
        return false;
    if (confirmation == FrameConfirmation::HeaderAlone)
        return true;
    const std::int64_t next = offset + static_cast<std::int64_t>(header->frameSize());
    if (next == length)
        return true;
    if (!readAt(file, next, bytes.data(), bytes.size()))
        return false;
    const std::optional<FrameHeader> following = parseFrameHeader(bytes);
    return following && isWalkableLayer3(*following) && following->sameStreamAs(*header);
}

std::int64_t behindId3v2Tags(FileHead& file, std::int64_t offset, std::int64_t length)
{
    for (;;) {
        const std::int64_t size = id3v2TagSizeAt(file, offset, length);
        if (size <= 0)
            return size < 0 ? size : offset;
        offset += size;
    }
}

namespace {

// The first Layer III frame start that another frame follows, in the
// `reach` positions from `from` on; SyncNotFound when there is none.
std::int64_t findLayer3Start(FileHead& file, std::int64_t from, std::int64_t length, std::int64_t reach)
{
    const std::int64_t last = std::min(length, from + reach);
    for (std::int64_t offset = from; offset < last; ++offset)
        if (isLayer3FrameStart(file, offset, length, FrameConfirmation::NextFrame))
            return offset;
    return SyncNotFound;
}

// The container's data start and the tag that opens them; NotFound for a
// RIFF file that holds no MPEG data.
StreamStart containerData(FileHead& file, std::int64_t length)
{
    using Kind = StreamStart::Kind;
    const DataStart data = locateDataStart(file, length);
    switch (data.kind) {
    case DataStart::Kind::ReadError:
        return {Kind::ReadError};
    case DataStart::Kind::NotMpeg:
        return {Kind::NotFound};
    case DataStart::Kind::Plain:
    case DataStart::Kind::Wrapped:
        break;
    }
    StreamStart start{Kind::Found, data.offset};
    start.dataEnd = data.payloadEnd;
    start.leadingTagSize = id3v2TagSizeAt(file, data.offset, length);
    if (start.leadingTagSize < 0)
        return {Kind::ReadError};
    return start;
}

}  // namespace

StreamStart locateStream(FileHead& file, std::int64_t length)
{
    using Kind = StreamStart::Kind;
    StreamStart start = containerData(file, length);
    if (start.kind != Kind::Found)
        return start;
    const std::int64_t behindTags = behindId3v2Tags(file, start.dataStart, length);
    if (behindTags < 0)
        return {Kind::ReadError};
    if (isLayer3FrameStart(file, behindTags, length, FrameConfirmation::HeaderAlone)) {
        start.sync = behindTags;
        return start;
    }
    start.sync = findLayer3Start(file, behindTags, length, FrameSearchReach);
    // The standard frame start near the data start is the stream even where
    // no second frame follows it, as it always was.
    if (start.sync == SyncNotFound)
        start.sync = findStandardSync(file, behindTags);
    if (start.sync == SyncReadError)
        return {Kind::ReadError};
    if (start.sync == SyncNotFound)
        return {Kind::NotFound};
    return start;
}

StreamStart locateExtractedStream(FileHead& file, std::int64_t length)
{
    using Kind = StreamStart::Kind;
    StreamStart start = containerData(file, length);
    if (start.kind != Kind::Found)
        return start;
    const std::int64_t behindTag = start.dataStart + start.leadingTagSize;
    // A frame right where the data begin is the stream, whatever it
    // holds further on; elsewhere the standard frame start comes first,
    // then any Layer III frame that another one follows.
    if (isLayer3FrameStart(file, behindTag, length, FrameConfirmation::HeaderAlone)) {
        start.sync = behindTag;
        return start;
    }
    start.sync = findStandardSync(file, behindTag);
    if (start.sync == SyncNotFound)
        start.sync = findLayer3Start(file, behindTag, length, StreamSearchWindow);
    if (start.sync == SyncReadError)
        return {Kind::ReadError};
    if (start.sync == SyncNotFound) {
        // Behind a tag that opens the data the stream may lie further on:
        // the tag and whatever follows it are the file that was wrapped.
        if (start.leadingTagSize > 0) {
            start.sync = behindTag;
            return start;
        }
        return {Kind::NotFound};
    }
    return start;
}

}  // namespace kelbrin
