// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/reservoir.h"

#include <algorithm>
#include <array>

namespace kelbrin {

namespace {

// Reads and builds Layer III frames around the bit reservoir. The reading half takes a frame's
// bytes with their parsed header and works out where its audio data start and whether its side
// information is blank. The building half copies a model frame's header, swaps the bit rate index
// and parses the result again to learn its size, so no table of sizes is kept here. silentFrame
// joins these steps: it settles on an index, makes the header, fills up with zeros and puts the
// carried bytes last.
constexpr std::size_t VersionByte = 1;
constexpr std::size_t RateByte = 2;
constexpr unsigned NoCrcBit = 0x01;
constexpr unsigned BitrateShift = 4;
constexpr unsigned KeptRateBits = 0x0D;   // sample rate and private bit
constexpr unsigned FirstBitrateIndex = 1;
constexpr unsigned LastBitrateIndex = 14;
constexpr unsigned Mpeg1BeginHighShift = 1;
constexpr unsigned Mpeg1BeginLowShift = 7;

std::size_t sideInfoStart(const FrameHeader& header)
{
    return mpeg::FrameHeaderSize + (header.hasCrc ? mpeg::CrcSize : 0);
}

// The 0 for a header that does not parse or cannot be walked makes such a bit rate fail any
// comparison with a non-zero need.
std::size_t frameSizeOf(std::span<const std::byte> headerBytes)
{
    const std::optional<FrameHeader> header = parseFrameHeader(headerBytes);
    return header && isWalkableLayer3(*header) ? header->frameSize() : 0;
}

}  // namespace

int reservoirReach(const FrameHeader& header)
{
    return header.version == MpegVersion::Mpeg1 ? reservoir::Mpeg1Reach : reservoir::Mpeg2Reach;
}

std::size_t mainDataSize(const FrameHeader& header)
{
    const std::size_t size = header.frameSize();
    // The sizes are unsigned, so a frame shorter than its side information would wrap to a huge
    // number without this test.
    return size > header.sideInfoEnd() ? size - header.sideInfoEnd() : 0;
}

int mainDataBegin(std::span<const std::byte> frame, const FrameHeader& header)
{
    const std::size_t at = sideInfoStart(header);
    if (frame.size() < at + 2)
        return 0;
    const auto first = std::to_integer<unsigned>(frame[at]);
    if (header.version != MpegVersion::Mpeg1)
        return static_cast<int>(first);
    const auto second = std::to_integer<unsigned>(frame[at + 1]);
    // MPEG-1 spreads nine bits over two bytes: 0x12 and 0x80 give 36 | 1 = 37 bytes back.
    return static_cast<int>(first << Mpeg1BeginHighShift | second >> Mpeg1BeginLowShift);
}

bool isSilentFrame(std::span<const std::byte> frame, const FrameHeader& header)
{
    if (frame.size() < header.sideInfoEnd())
        return false;
    const auto side = frame.subspan(sideInfoStart(header), header.sideInfoEnd() - sideInfoStart(header));
    return std::all_of(side.begin(), side.end(), [](std::byte b) { return b == std::byte{0}; });
}

std::vector<std::byte> headerWithBitrate(std::span<const std::byte> model, unsigned bitrateIndex)
{
    std::vector<std::byte> header(model.begin(), model.begin() + mpeg::FrameHeaderSize);
    // The header bit is inverted: set means that no CRC follows.
    header[VersionByte] |= std::byte{NoCrcBit};
    // The mask drops the padding bit with the old index: 0x92 with index 5 becomes 0x50.
    header[RateByte] = std::byte{static_cast<unsigned char>(
        bitrateIndex << BitrateShift | (std::to_integer<unsigned>(model[RateByte]) & KeptRateBits))};
    return header;
}

unsigned bitrateIndexHolding(std::span<const std::byte> model, std::size_t bytes)
{
    // Sizes grow with the index, so the first hit is the smallest. Index 0 (free format) and 15
    // (invalid) are not tried, which leaves 0 free to mean failure.
    for (unsigned index = FirstBitrateIndex; index <= LastBitrateIndex; ++index)
        if (frameSizeOf(headerWithBitrate(model, index)) >= bytes)
            return index;
    return 0;
}

std::vector<std::byte> silentFrame(std::span<const std::byte> model, std::span<const std::byte> carried)
{
    if (model.size() < mpeg::FrameHeaderSize)
        return {};
    const std::optional<FrameHeader> modelHeader = parseFrameHeader(model);
    if (!modelHeader)
        return {};
    FrameHeader plain = *modelHeader;
    // The frame is built without a CRC, so the room needed must be counted without one too.
    plain.hasCrc = false;
    const std::size_t needed = plain.sideInfoEnd() + carried.size();
    unsigned index = std::to_integer<unsigned>(model[RateByte]) >> BitrateShift;
    if (index < FirstBitrateIndex || index > LastBitrateIndex || frameSizeOf(headerWithBitrate(model, index)) < needed)
        index = bitrateIndexHolding(model, needed);
    if (index == 0)
        return {};
    std::vector<std::byte> frame = headerWithBitrate(model, index);
    frame.resize(frameSizeOf(frame), std::byte{0});
    // The frame has at least `needed` bytes, so this copy cannot reach back into the zero side
    // information.
    std::copy(carried.begin(), carried.end(), frame.end() - static_cast<std::ptrdiff_t>(carried.size()));
    return frame;
}

}  // namespace kelbrin
