#include "formats/mpeg/framewalk.h"

#include "files/file.h"

#include <algorithm>

namespace kelbrin {

namespace {
constexpr unsigned BitrateShift = 4;
constexpr unsigned PaddingShift = 1;
constexpr unsigned PaddingMask = 1;
constexpr unsigned SampleRateMask = 0x0C;
constexpr unsigned ChannelModeShift = 6;
constexpr unsigned MonoMode = 3;
constexpr unsigned FreeFormatIndex = 0;
constexpr unsigned BadBitrateIndex = 15;
constexpr unsigned BitrateIndexes = 16;
constexpr std::byte SyncByte{0xFF};
}  // namespace

FrameWalker::FrameWalker(File& file, std::int64_t from, std::int64_t end, std::span<std::byte> buffer)
    : file_(file), position_(from), end_(end), buffer_(buffer)
{
}

std::span<const std::byte> FrameWalker::bytesAt(std::int64_t offset, std::size_t size)
{
    const auto wanted = static_cast<std::int64_t>(size);
    if (offset < 0 || offset + wanted > end_ || size > buffer_.size())
        return {};
    if (offset < bufferStart_ || offset + wanted > bufferStart_ + bufferCount_) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(buffer_.size()), end_ - offset));
        const std::int64_t read = file_.readAt(offset, buffer_.data(), count);
        bufferStart_ = offset;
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
    if (!header || !isWalkableLayer3(*header) || (stream_ && !header->sameStreamAs(*stream_)))
        return std::nullopt;
    if (offset + static_cast<std::int64_t>(header->frameSize()) > end_)
        return std::nullopt;
    return header;
}

bool FrameWalker::followedByFrame(std::int64_t offset, const FrameHeader& header)
{
    const std::int64_t after = offset + static_cast<std::int64_t>(header.frameSize());
    return after == end_ || streamHeaderAt(after).has_value();
}

std::optional<WalkedFrame> FrameWalker::resync(std::int64_t from)
{
    for (std::int64_t offset = from; offset + static_cast<std::int64_t>(mpeg::FrameHeaderSize) <= end_ && !readFailed_;
         ++offset) {
        if (const std::optional<FrameHeader> header = streamHeaderAt(offset); header && followedByFrame(offset, *header))
            return WalkedFrame{offset, *header, header->frameSize()};
    }
    return std::nullopt;
}

void FrameWalker::learnStream(const FrameHeader& header, std::span<const std::byte> headerBytes)
{
    stream_ = header;
    secondByte_ = headerBytes[1];
    sampleRateBits_ = std::to_integer<unsigned>(headerBytes[2]) & SampleRateMask;
    mono_ = header.channels() == 1;
    for (unsigned index = 0; index < BitrateIndexes; ++index) {
        for (unsigned padding = 0; padding <= PaddingMask; ++padding) {
            std::array<std::byte, mpeg::FrameHeaderSize> bytes = {
                headerBytes[0], headerBytes[1],
                std::byte{static_cast<unsigned char>(index << BitrateShift | sampleRateBits_ | padding << PaddingShift)},
                headerBytes[3]};
            const std::optional<FrameHeader> variant = parseFrameHeader(bytes);
            sizes_[index << 1 | padding] =
                variant && isWalkableLayer3(*variant) ? static_cast<std::uint16_t>(variant->frameSize()) : 0;
            kbps_[index] = variant ? static_cast<std::uint16_t>(variant->bitrateKbps) : 0;
        }
    }
}

std::size_t FrameWalker::knownFrameSizeAt(std::int64_t offset)
{
    if (!stream_)
        return 0;
    const std::span<const std::byte> bytes = bytesAt(offset, mpeg::FrameHeaderSize);
    if (bytes.empty() || bytes[0] != SyncByte || bytes[1] != secondByte_)
        return 0;
    const auto third = std::to_integer<unsigned>(bytes[2]);
    const unsigned index = third >> BitrateShift;
    if ((third & SampleRateMask) != sampleRateBits_ || index == FreeFormatIndex || index == BadBitrateIndex
        || ((std::to_integer<unsigned>(bytes[3]) >> ChannelModeShift) == MonoMode) != mono_)
        return 0;
    const std::size_t size = sizes_[index << 1 | ((third >> PaddingShift) & PaddingMask)];
    return offset + static_cast<std::int64_t>(size) <= end_ ? size : 0;
}

std::optional<WalkedFrame> FrameWalker::next()
{
    lastFrame_ = {};
    if (const std::size_t size = knownFrameSizeAt(position_)) {
        const std::int64_t offset = position_;
        position_ += static_cast<std::int64_t>(size);
        lastFrame_ = bytesAt(offset, size);
        // The stream's header with this frame's bit rate and padding.
        FrameHeader header = *stream_;
        const auto third = std::to_integer<unsigned>(lastFrame_[2]);
        header.bitrateKbps = kbps_[third >> BitrateShift];
        header.padded = ((third >> PaddingShift) & PaddingMask) != 0;
        header.channelMode = static_cast<int>(std::to_integer<unsigned>(lastFrame_[3]) >> ChannelModeShift);
        return WalkedFrame{offset, header, size};
    }
    std::optional<WalkedFrame> frame;
    if (const std::optional<FrameHeader> header = streamHeaderAt(position_)) {
        frame = WalkedFrame{position_, *header, header->frameSize()};
    } else if (stream_) {
        frame = resync(position_ + 1);
    }
    if (!frame)
        return std::nullopt;
    position_ = frame->offset + static_cast<std::int64_t>(frame->size);
    lastFrame_ = bytesAt(frame->offset, frame->size);
    if (!stream_)
        learnStream(frame->header, lastFrame_);
    return frame;
}

std::span<const std::byte> FrameWalker::frameBytes() const { return lastFrame_; }

}  // namespace kelbrin
