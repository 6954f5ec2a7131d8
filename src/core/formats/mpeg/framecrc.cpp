// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/framecrc.h"

namespace kelbrin {

namespace {

// CRC-16 as ISO/IEC 11172-3 gives it: polynomial 0x8005, not reflected,
// starting from all ones.
constexpr std::uint16_t Polynomial = 0x8005;
constexpr std::uint16_t Start = 0xFFFF;
constexpr std::size_t ProtectedHeaderStart = 2;
constexpr std::size_t CrcOffset = mpeg::FrameHeaderSize;

std::uint16_t crcOf(std::span<const std::byte> bytes, std::uint16_t crc)
{
    for (const std::byte b : bytes) {
        // The polynomial is not reflected, so each byte enters at the top of the register and its
        // highest bit is shifted out first.
        crc ^= static_cast<std::uint16_t>(std::to_integer<unsigned>(b) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ Polynomial) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

}  // namespace

// The frame must have a CRC and reach to `sideInfoEnd()`, which `restoreFrameCrc` checks first;
// `subspan` checks nothing itself.
std::uint16_t frameCrc(std::span<const std::byte> frame, const FrameHeader& header)
{
    const std::size_t sideInfoStart = CrcOffset + mpeg::CrcSize;
    const std::uint16_t crc = crcOf(frame.subspan(ProtectedHeaderStart, mpeg::FrameHeaderSize - ProtectedHeaderStart), Start);
    // Goes on from the header's CRC and skips the two stored CRC bytes. For MPEG 1 stereo it
    // covers bytes 6 to 37.
    return crcOf(frame.subspan(sideInfoStart, header.sideInfoEnd() - sideInfoStart), crc);
}

void restoreFrameCrc(std::span<std::byte> frame)
{
    // The header is read from the frame as it stands, so changes to header or side information
    // must be made before this call.
    const std::optional<FrameHeader> header = parseFrameHeader(frame);
    if (!header || !header->hasCrc || frame.size() < header->sideInfoEnd())
        return;
    const std::uint16_t crc = frameCrc(frame, *header);
    // The CRC is stored high byte first.
    frame[CrcOffset] = std::byte{static_cast<unsigned char>(crc >> 8)};
    frame[CrcOffset + 1] = std::byte{static_cast<unsigned char>(crc & 0xFF)};
}

}  // namespace kelbrin
