#include "formats/mpeg/vbrheader.h"

#include <algorithm>
#include <cstring>

namespace kelbrin {

namespace {

constexpr char XingMarker[] = "Xing";
constexpr char InfoMarker[] = "Info";
constexpr char VbriMarker[] = "VBRI";
constexpr unsigned GapHighShift = 4;
constexpr unsigned GapLowMask = 0xF;
constexpr std::uint16_t ReflectedPolynomial = 0xA001;

std::uint32_t bigEndian32(std::span<const std::byte> bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[at + i]);
    return value;
}

void storeBigEndian(std::span<std::byte> bytes, std::size_t at, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = std::byte{static_cast<unsigned char>(value >> (8 * (size - 1 - i)))};
}

bool markerAt(std::span<const std::byte> frame, std::size_t at, const char* marker)
{
    return at + xing::MarkerSize <= frame.size() && std::memcmp(frame.data() + at, marker, xing::MarkerSize) == 0;
}

constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ ReflectedPolynomial) : static_cast<std::uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<std::uint16_t, 256> CrcTable = makeCrcTable();

// Eight bytes at a time: table k advances a byte's CRC by k more zero bytes,
// so that a whole audio stream's CRC costs little beside reading it.
constexpr std::size_t SliceBytes = 8;
constexpr std::array<std::array<std::uint16_t, 256>, SliceBytes> makeSliceTables()
{
    std::array<std::array<std::uint16_t, 256>, SliceBytes> tables{};
    tables[0] = CrcTable;
    for (std::size_t k = 1; k < SliceBytes; ++k)
        for (unsigned i = 0; i < 256; ++i)
            tables[k][i] = static_cast<std::uint16_t>((tables[k - 1][i] >> 8) ^ CrcTable[tables[k - 1][i] & 0xFF]);
    return tables;
}
constexpr std::array<std::array<std::uint16_t, 256>, SliceBytes> SliceTables = makeSliceTables();

// The extension is taken when its CRC holds, or when an encoder signed it
// (some leave the CRC at zero).
bool isLameExtension(std::span<const std::byte> frame, std::size_t at)
{
    if (at + xing::LameSize > frame.size())
        return false;
    const std::uint16_t stored = static_cast<std::uint16_t>(bigEndian32(frame, at + xing::LameTagCrcOffset - 2) & 0xFFFF);
    if (stored == lameCrc(frame.first(at + xing::LameTagCrcOffset)))
        return true;
    return std::memcmp(frame.data() + at, "LAME", 4) == 0 || std::memcmp(frame.data() + at, "Lav", 3) == 0;
}

}  // namespace

std::uint16_t lameCrc(std::span<const std::byte> bytes, std::uint16_t crc)
{
    const auto at = [&bytes](std::size_t i) { return std::to_integer<unsigned>(bytes[i]); };
    std::size_t i = 0;
    for (; i + SliceBytes <= bytes.size(); i += SliceBytes) {
        const unsigned first = (crc ^ (at(i) | at(i + 1) << 8)) & 0xFFFF;
        crc = static_cast<std::uint16_t>(
            SliceTables[7][first & 0xFF] ^ SliceTables[6][first >> 8] ^ SliceTables[5][at(i + 2)]
            ^ SliceTables[4][at(i + 3)] ^ SliceTables[3][at(i + 4)] ^ SliceTables[2][at(i + 5)]
            ^ SliceTables[1][at(i + 6)] ^ SliceTables[0][at(i + 7)]);
    }
    for (std::byte b : bytes.subspan(i))
        crc = static_cast<std::uint16_t>((crc >> 8) ^ CrcTable[(crc ^ std::to_integer<unsigned>(b)) & 0xFF]);
    return crc;
}

std::optional<VbrHeader> readVbrHeader(std::span<const std::byte> frame, const FrameHeader& header)
{
    VbrHeader vbr;
    const std::size_t at = header.sideInfoEnd();
    if (markerAt(frame, at, XingMarker) || markerAt(frame, at, InfoMarker)) {
        vbr.kind = markerAt(frame, at, XingMarker) ? VbrHeader::Kind::Xing : VbrHeader::Kind::Info;
        vbr.markerOffset = at;
        std::size_t field = at + xing::MarkerSize + xing::FlagsSize;
        if (field > frame.size())
            return std::nullopt;
        vbr.flags = bigEndian32(frame, at + xing::MarkerSize);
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
    if (vbr.kind == VbrHeader::Kind::Info && totals.variableRate)
        std::memcpy(frame.data() + vbr.markerOffset, XingMarker, xing::MarkerSize);
    std::size_t field = vbr.markerOffset + xing::MarkerSize + xing::FlagsSize;
    if (vbr.flags & xing::FramesFlag) {
        storeBigEndian(frame, field, totals.frames, xing::FieldSize);
        field += xing::FieldSize;
    }
    if (vbr.flags & xing::BytesFlag) {
        storeBigEndian(frame, field, totals.bytes, xing::FieldSize);
        field += xing::FieldSize;
    }
    if (vbr.flags & xing::TocFlag)
        for (std::size_t i = 0; i < xing::TocSize; ++i)
            frame[field + i] = std::byte{totals.toc[i]};
    if (!vbr.lameOffset)
        return;
    const std::size_t lame = *vbr.lameOffset;
    const auto delay = static_cast<std::uint32_t>(std::min(totals.delay, xing::MaxGap));
    const auto padding = static_cast<std::uint32_t>(std::min(totals.padding, xing::MaxGap));
    storeBigEndian(frame, lame + xing::LameGapsOffset, (delay << 12) | padding, xing::LameGapsSize);
    storeBigEndian(frame, lame + xing::LameMusicLengthOffset, totals.bytes, xing::FieldSize);
    storeBigEndian(frame, lame + xing::LameMusicCrcOffset, totals.musicCrc, 2);
    storeBigEndian(frame, lame + xing::LameTagCrcOffset,
                   lameCrc(std::span<const std::byte>(frame.data(), lame + xing::LameTagCrcOffset)), 2);
}

}  // namespace kelbrin
