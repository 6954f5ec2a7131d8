// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/vbrheader.h"

#include "formats/mpeg/framecrc.h"
#include "formats/mpeg/lamecrc.h"

#include <algorithm>
#include <cstring>

namespace kelbrin {

namespace {

// Finds the Xing, Info or VBRI header in a stream's first frame and writes new totals over the
// Xing and Info kinds in place. Reading walks the optional fields in the order of their flags and
// records the flags and offsets. Rewriting walks the same order from that record without checking
// bounds again, so it must get a frame of the same layout and size as the one read. Checksums are
// renewed after the bytes they cover.
constexpr char XingMarker[] = "Xing";
constexpr char InfoMarker[] = "Info";
constexpr char VbriMarker[] = "VBRI";
constexpr unsigned GapHighShift = 4;
constexpr unsigned GapLowMask = 0xF;

std::uint32_t bigEndian32(std::span<const std::byte> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[at + i]);
    return value;
}

// Writes the lowest `size` bytes of the value, highest first, and drops the rest: 0x240480 in
// three bytes becomes 24 04 80.
void storeBigEndian(std::span<std::byte> bytes, std::size_t at, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = std::byte{static_cast<unsigned char>(value >> (8 * (size - 1 - i)))};
}

bool markerAt(std::span<const std::byte> frame, std::size_t at, const char* marker)
{
    return at + xing::MarkerSize <= frame.size() && std::memcmp(frame.data() + at, marker, xing::MarkerSize) == 0;
}

// The extension is taken when its CRC holds, or when an encoder signed it
// (some leave the CRC at zero).
bool isLameExtension(std::span<const std::byte> frame, std::size_t at)
{
    if (at + xing::LameSize > frame.size())
        return false;
    // The CRC is the extension's last two bytes. Reading four bytes from two before it and masking
    // keeps the read inside the size checked above, where a read from the CRC itself would run two
    // bytes past it.
    const std::uint16_t stored = static_cast<std::uint16_t>(bigEndian32(frame, at + xing::LameTagCrcOffset - 2) & 0xFFFF);
    // This CRC runs from the frame's first byte, not from the extension's, so a change anywhere
    // before it makes the stored value stale.
    if (stored == lameCrc(frame.first(at + xing::LameTagCrcOffset)))
        return true;
    return std::memcmp(frame.data() + at, "LAME", 4) == 0 || std::memcmp(frame.data() + at, "Lav", 3) == 0;
}

// Encoders put the marker behind the side information as if the frame had
// no CRC, even where it has one; a header behind the CRC is taken too.
std::optional<std::size_t> xingMarkerOffset(std::span<const std::byte> frame, const FrameHeader& header)
{
    FrameHeader withoutCrc = header;
    withoutCrc.hasCrc = false;
    for (const std::size_t at : {withoutCrc.sideInfoEnd(), header.sideInfoEnd()})
        if (markerAt(frame, at, XingMarker) || markerAt(frame, at, InfoMarker))
            return at;
    return std::nullopt;
}

}  // namespace

std::optional<VbrHeader> readVbrHeader(std::span<const std::byte> frame, const FrameHeader& header)
{
    VbrHeader vbr;
    if (const std::optional<std::size_t> marker = xingMarkerOffset(frame, header)) {
        const std::size_t at = *marker;
        vbr.kind = markerAt(frame, at, XingMarker) ? VbrHeader::Kind::Xing : VbrHeader::Kind::Info;
        vbr.markerOffset = at;
        std::size_t field = at + xing::MarkerSize + xing::FlagsSize;
        if (field > frame.size())
            return std::nullopt;
        vbr.flags = bigEndian32(frame, at + xing::MarkerSize);
        // Hands out a field's offset and moves on only when its flag is set, so the calls below
        // must stay in the order of the fields. With all four flags set the walk ends 120 bytes
        // behind the marker's start; with frames and bytes alone it ends at 16.
        const auto take = [&](std::uint32_t flag, std::size_t size) -> std::optional<std::size_t> {
            if ((vbr.flags & flag) == 0)
                return std::nullopt;
            const std::size_t here = field;
            field += size;
            return here;
        };
        const auto framesAt = take(xing::FramesFlag, xing::FieldSize);
        const auto bytesAt = take(xing::BytesFlag, xing::FieldSize);
        take(xing::TocFlag, xing::TocSize);
        take(xing::QualityFlag, xing::FieldSize);
        // The walk has only added up offsets so far, so this one check covers both reads below.
        if (field > frame.size())
            return std::nullopt;
        if (framesAt)
            vbr.frames = bigEndian32(frame, *framesAt);
        if (bytesAt)
            vbr.bytes = bigEndian32(frame, *bytesAt);
        if (isLameExtension(frame, field)) {
            vbr.lameOffset = field;
            const std::size_t gaps = field + xing::LameGapsOffset;
            const auto g = [&](std::size_t i) { return std::to_integer<int>(frame[gaps + i]); };
            // Two 12-bit numbers share three bytes: 24 04 80 gives a delay of 0x240 = 576 and a
            // padding of 0x480 = 1152.
            vbr.delay = (g(0) << GapHighShift) | (g(1) >> GapHighShift);
            vbr.padding = ((g(1) & static_cast<int>(GapLowMask)) << 8) | g(2);
        }
        return vbr;
    }
    if (markerAt(frame, xing::VbriOffset, VbriMarker) && xing::VbriOffset + xing::VbriMinimumSize <= frame.size()) {
        vbr.kind = VbrHeader::Kind::Vbri;
        vbr.markerOffset = xing::VbriOffset;
        vbr.frames = bigEndian32(frame, xing::VbriOffset + xing::VbriFramesOffset);
        return vbr;
    }
    return std::nullopt;
}

void rewriteVbrHeader(std::span<std::byte> frame, const VbrHeader& vbr, const StreamTotals& totals)
{
    if (vbr.kind == VbrHeader::Kind::Vbri)
        return;
    if (vbr.kind == VbrHeader::Kind::Info && totals.variableRate) {
        std::memcpy(frame.data() + vbr.markerOffset, XingMarker, xing::MarkerSize);
        // In a frame with a CRC the marker may start two bytes before the side information ends,
        // inside what the frame CRC covers. This has to come before the tag CRC below, which
        // covers these bytes as well.
        restoreFrameCrc(frame);
    }
    std::size_t field = vbr.markerOffset + xing::MarkerSize + xing::FlagsSize;
    if (vbr.flags & xing::FramesFlag) {
        storeBigEndian(frame, field, totals.frames, xing::FieldSize);
        field += xing::FieldSize;
    }
    if (vbr.flags & xing::BytesFlag) {
        storeBigEndian(frame, field, totals.bytes, xing::FieldSize);
        field += xing::FieldSize;
    }
    // `field` need not move past the table: the quality field stays as it was, and the extension
    // is found by its recorded offset.
    if (vbr.flags & xing::TocFlag)
        for (std::size_t i = 0; i < xing::TocSize; ++i)
            frame[field + i] = std::byte{totals.toc[i]};
    if (!vbr.lameOffset)
        return;
    const std::size_t lame = *vbr.lameOffset;
    // Each gap has 12 bits, so larger figures are held at 4095; a padding beyond that would spill
    // into the delay's bits.
    const auto delay = static_cast<std::uint32_t>(std::min(totals.delay, xing::MaxGap));
    const auto padding = static_cast<std::uint32_t>(std::min(totals.padding, xing::MaxGap));
    storeBigEndian(frame, lame + xing::LameGapsOffset, (delay << 12) | padding, xing::LameGapsSize);
    storeBigEndian(frame, lame + xing::LameMusicLengthOffset, totals.bytes, xing::FieldSize);
    storeBigEndian(frame, lame + xing::LameMusicCrcOffset, totals.musicCrc, 2);
    // Written last, because it covers all fields stored above.
    storeBigEndian(frame, lame + xing::LameTagCrcOffset,
                   lameCrc(std::span<const std::byte>(frame.data(), lame + xing::LameTagCrcOffset)), 2);
}

}  // namespace kelbrin
