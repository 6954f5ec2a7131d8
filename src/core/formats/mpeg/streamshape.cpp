// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/streamshape.h"

namespace kelbrin {

namespace {
// Parses each bit rate and padding combination of one stream once, so that later headers need only
// byte comparisons and a table lookup. learn has to run first, as it fills the tables and shared
// bits that both lookups read. frameSizeAtSight decides whether a header belongs to the stream;
// headerAtSight checks nothing and relies on that answer.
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

void StreamShape::learn(const FrameHeader& header, std::span<const std::byte> headerBytes)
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
            // The padding bit is the lowest bit of the slot: index 9 with padding lands in 9 << 1
            // | 1 = 19. Combinations that do not parse or cannot be walked keep 0, which
            // frameSizeAtSight passes on as "needs the full look".
            sizes_[index << 1 | padding] =
                variant && isWalkableLayer3(*variant) ? static_cast<std::uint16_t>(variant->frameSize()) : 0;
            kbps_[index] = variant ? static_cast<std::uint16_t>(variant->bitrateKbps) : 0;
        }
    }
}

std::size_t StreamShape::frameSizeAtSight(std::span<const std::byte> headerBytes) const
{
    // The second byte holds version, layer and the CRC bit, so a frame that differs in one of them
    // is left to the full parse.
    if (headerBytes[0] != SyncByte || headerBytes[1] != secondByte_)
        return 0;
    const auto third = std::to_integer<unsigned>(headerBytes[2]);
    const unsigned index = third >> BitrateShift;
    // Of the channel mode only mono or not has to match, since that sets the side information's
    // size; stereo and joint stereo may alternate within a stream.
    if ((third & SampleRateMask) != sampleRateBits_ || index == FreeFormatIndex || index == BadBitrateIndex
        || ((std::to_integer<unsigned>(headerBytes[3]) >> ChannelModeShift) == MonoMode) != mono_)
        return 0;
    return sizes_[index << 1 | ((third >> PaddingShift) & PaddingMask)];
}

FrameHeader StreamShape::headerAtSight(std::span<const std::byte> headerBytes) const
{
    FrameHeader header = stream_;
    const auto third = std::to_integer<unsigned>(headerBytes[2]);
    header.bitrateKbps = kbps_[third >> BitrateShift];
    header.padded = ((third >> PaddingShift) & PaddingMask) != 0;
    header.channelMode = static_cast<int>(std::to_integer<unsigned>(headerBytes[3]) >> ChannelModeShift);
    return header;
}

}  // namespace kelbrin
