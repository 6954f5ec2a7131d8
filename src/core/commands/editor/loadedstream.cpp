// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/loadedstream.h"

#include "texts/messages.h"
#include "formats/content/filecontent.h"
#include "formats/id3v1/id3v1.h"
#include "formats/riff/mp3data.h"
#include "formats/mpeg/mp3frame.h"
#include "formats/riff/waveheader.h"
#include "files/filesystem.h"

#include <algorithm>
#include <array>
#include <span>

namespace kelbrin {

namespace {

// Shorter files cannot hold a standard stream worth editing.
constexpr std::int64_t MinimumFileSize = StreamSearchWindow;

StreamLoadResult refused(std::string error) { return {std::nullopt, std::move(error)}; }

enum class FrameCheck { Standard, NotStandard, ReadError };

FrameCheck checkFirstFrame(FileHead& head, std::int64_t offset)
{
    std::array<std::byte, mpeg::FirstFrameCheckSize> frame{};
    const std::int64_t count = head.readAt(offset, frame.data(), frame.size());
    if (count < 0)
        return FrameCheck::ReadError;
    // A short read is no error: the span covers just the bytes that arrived, and the verdict rests
    // on those.
    return opensStandardStream(std::span(frame.data(), static_cast<std::size_t>(count)))
        ? FrameCheck::Standard
        : FrameCheck::NotStandard;
}

}  // namespace

std::int64_t StreamExtent::dataBytes(std::int64_t dataOffset) const
{
    // Length 100000, tag 128 and offset 1000 give 98872. The floor of 0 covers a file that now
    // ends before the offset.
    return std::max<std::int64_t>(0, length - tagSize - dataOffset);
}

// Each early return leaves readable false, and length or tagSize may then be negative, so callers
// test readable before using either.
StreamExtent measureStream(File& file, std::int64_t dataOffset)
{
    StreamExtent extent;
    extent.length = file.size();
    if (extent.length < 0)
        return extent;
    extent.tagSize = trailingTagSize(file, extent.length);
    if (extent.tagSize < 0)
        return extent;
    // A "TAG" that begins before the stream belongs to the container, not
    // to a tag behind the stream.
    if (extent.length - extent.tagSize < dataOffset)
        extent.tagSize = 0;
    extent.readable = true;
    return extent;
}

// Frames kept from loading are handed out as a copy, without touching the file; the extent matters
// only when a new walk is needed, which then stops short of the trailing tag.
StreamProbe walkedFrames(LoadedStream& file, const StreamExtent& extent)
{
    if (file.frames) {
        StreamProbe probe;
        probe.kind = StreamProbe::Kind::Layer3;
        probe.stream = *file.frames;
        return probe;
    }
    return probeStream(file.file, file.dataOffset, extent.length - extent.tagSize);
}

// Locates the stream, checks its first frame, measures it and walks its frames, in that order,
// since each step needs the offset found by the first. Every refusal carries a text and no stream,
// so the opened file closes with the local object.
StreamLoadResult loadStream(const std::filesystem::path& folder, const std::string& name)
{
    LoadedStream loaded;
    loaded.name = name;
    loaded.path = folder / pathFromUtf8(name);
    loaded.file = File::open(loaded.path, File::Mode::Read);
    if (!loaded.file.isOpen())
        return refused(messages::cannotBeOpened(name));

    const std::int64_t length = loaded.file.size();
    if (length < 0)
        return refused(messages::cannotBeOpened(name));
    if (length < MinimumFileSize)
        return refused(messages::emptyOrNotStandardMp3(name));

    // ID3v2 tags and junk are not part of the stream: the offset lies behind them.
    FileHead head(loaded.file);
    const StreamStart start = locateStream(head, length);
    switch (start.kind) {
    case StreamStart::Kind::ReadError:
        return refused(messages::cannotBeOpened(name));
    case StreamStart::Kind::NotFound: {
        // The content is examined only to word the refusal; the file is turned down whatever it
        // turns out to be.
        const FileContent content = describeContent(head, length);
        if (content.kind == FileContent::Kind::ReadError)
            return refused(messages::cannotBeOpened(name));
        return refused(messages::notLayer3Mp3(name, content));
    }
    case StreamStart::Kind::Found:
        break;
    }
    // A read error ends the load here, but NotStandard does not: it counts only if the walk below
    // finds no Layer III stream.
    const FrameCheck check = checkFirstFrame(head, start.sync);
    if (check == FrameCheck::ReadError)
        return refused(messages::cannotBeOpened(name));
    loaded.dataOffset = start.sync;
    loaded.leadingTagStart = start.dataStart;
    loaded.leadingTagSize = start.leadingTagSize;

    // Needs the data offset set above, because a tag that begins before it is not counted as one.
    const StreamExtent extent = measureStream(loaded.file, loaded.dataOffset);
    if (!extent.readable)
        return refused(messages::cannotBeOpened(name));
    StreamProbe probe = probeStream(loaded.file, loaded.dataOffset, extent.length - extent.tagSize);
    switch (probe.kind) {
    case StreamProbe::Kind::ReadError:
        return refused(messages::cannotBeOpened(name));
    case StreamProbe::Kind::NotLayer3:
        // A standard frame start over bytes that no walk can follow is
        // still measured at the standard rate.
        if (check != FrameCheck::Standard)
            return refused(messages::notLayer3Mp3(name, probe.found));
        // The frames stay empty here, which later makes walkedFrames probe the file again and the
        // playing length fall back to the byte rate.
        loaded.standard = true;
        break;
    case StreamProbe::Kind::Layer3:
        // Once the walk succeeds, its verdict alone decides, even where the first-frame check said
        // otherwise.
        loaded.standard = probe.stream.standard;
        loaded.frames = std::move(probe.stream);
        break;
    }
    // At 16 bytes a millisecond, 1600000 bytes give 100000 ms. Other streams keep 0.
    if (loaded.standard)
        loaded.byteRateMilliseconds = extent.dataBytes(loaded.dataOffset) / StandardBytesPerMillisecond;
    // Must follow the byte-rate length: a stream without frames got this far only as a standard
    // one, so that value has been set.
    loaded.playingMilliseconds = loaded.frames ? loaded.frames->playingMilliseconds() : loaded.byteRateMilliseconds;
    return {std::move(loaded), {}};
}

}  // namespace kelbrin
