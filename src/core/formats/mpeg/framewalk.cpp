// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/framewalk.h"

#include "files/file.h"

#include <algorithm>

namespace kelbrin {

// Walks a Layer III stream frame by frame, reading the file through one block held in the caller's
// buffer. `next` first tries the quick look by the learned shape, then a full parse, and then, if
// allowed, a byte-by-byte search. The first frame sets `stream_` and `shape_`, which later frames
// are held to. File and buffer are borrowed and must outlive the walker, and a span from `bytesAt`
// holds until a later read refills the buffer.
FrameWalker::FrameWalker(File& file, std::int64_t from, std::int64_t end, std::span<std::byte> buffer)
    : file_(file), position_(from), end_(end), buffer_(buffer)
{
}

std::span<const std::byte> FrameWalker::bytesAt(std::int64_t offset, std::size_t size)
{
    const auto wanted = static_cast<std::int64_t>(size);
    // Also refuses a size larger than the buffer, which could not be given in one piece.
    if (offset < 0 || offset + wanted > end_ || size > buffer_.size())
        return {};
    // The new block starts at `offset` itself, so a frame that straddled the end of the old block
    // is then held whole.
    if (offset < bufferStart_ || offset + wanted > bufferStart_ + bufferCount_) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), end_ - offset));
        const std::int64_t read = file_.readAt(offset, buffer_.data(), count);
        bufferStart_ = offset;
        // A failed read leaves a count of 0, so what the buffer held before is not handed out as
        // bytes of the new offset.
        bufferCount_ = std::max<std::int64_t>(0, read);
        if (read < 0)
            readFailed_ = true;
        if (bufferCount_ < wanted)
            return {};
    }
    return std::span<const std::byte>(buffer_.data() + (offset - bufferStart_), size);
}

std::optional<FrameHeader> FrameWalker::streamHeaderAt(std::int64_t offset)
{
    const std::span<const std::byte> bytes = bytesAt(offset, mpeg::FrameHeaderSize);
    if (bytes.empty())
        return std::nullopt;
    std::optional<FrameHeader> header = parseFrameHeader(bytes);
    // Before the first frame there is no stream to match, and any Layer III header of known size
    // will do.
    if (!header || !isWalkableLayer3(*header) || (stream_ && !header->sameStreamAs(*stream_)))
        return std::nullopt;
    if (offset + static_cast<std::int64_t>(header->frameSize()) > end_)
        return std::nullopt;
    return header;
}

bool FrameWalker::followedByFrame(std::int64_t offset, const FrameHeader& header)
{
    const std::int64_t after = offset + static_cast<std::int64_t>(header.frameSize());
    // The last frame has no successor, so ending exactly at `end_` counts as well.
    return after == end_ || streamHeaderAt(after).has_value();
}

std::optional<WalkedFrame> FrameWalker::resync(std::int64_t from)
{
    // Stops after a failed read instead of trying the file again at each further offset.
    for (std::int64_t offset = from; offset + static_cast<std::int64_t>(mpeg::FrameHeaderSize) <= end_ && !readFailed_;
         ++offset) {
        if (const std::optional<FrameHeader> header = streamHeaderAt(offset); header && followedByFrame(offset, *header))
            return WalkedFrame{offset, *header, header->frameSize()};
    }
    return std::nullopt;
}

std::size_t FrameWalker::knownFrameSizeAt(std::int64_t offset)
{
    if (!stream_)
        return 0;
    const std::span<const std::byte> bytes = bytesAt(offset, mpeg::FrameHeaderSize);
    if (bytes.empty())
        return 0;
    const std::size_t size = shape_.frameSizeAtSight(bytes);
    // A frame that would run past the end gives 0 here, and the full look in `next` then refuses
    // it too.
    return offset + static_cast<std::int64_t>(size) <= end_ ? size : 0;
}

std::optional<WalkedFrame> FrameWalker::next(PastDamage pastDamage)
{
    // Cleared first, so `frameBytes` is empty once the walk has ended.
    lastFrame_ = {};
    if (const std::size_t size = knownFrameSizeAt(position_)) {
        const std::int64_t offset = position_;
        position_ += static_cast<std::int64_t>(size);
        lastFrame_ = bytesAt(offset, size);
        if (lastFrame_.empty())
            return std::nullopt;
        return WalkedFrame{offset, shape_.headerAtSight(lastFrame_), size};
    }
    std::optional<WalkedFrame> frame;
    if (const std::optional<FrameHeader> header = streamHeaderAt(position_)) {
        frame = WalkedFrame{position_, *header, header->frameSize()};
    } else if (stream_ && pastDamage == PastDamage::Resync) {
        // Starts one byte on, since `position_` itself has just been refused. Without a first
        // frame there is no search: the stream must begin at `from`.
        frame = resync(position_ + 1);
    }
    if (!frame)
        return std::nullopt;
    position_ = frame->offset + static_cast<std::int64_t>(frame->size);
    // Fetched anew because the check for a following frame may have moved the buffer's block past
    // the start of this one.
    lastFrame_ = bytesAt(frame->offset, frame->size);
    if (!stream_) {
        stream_ = frame->header;
        shape_.learn(frame->header, lastFrame_);
    }
    return frame;
}

std::span<const std::byte> FrameWalker::frameBytes() const { return lastFrame_; }

}  // namespace kelbrin
