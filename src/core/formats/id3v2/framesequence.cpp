// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/framesequence.h"

#include "formats/id3v2/unsynchronisation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace kelbrin {

namespace {

using namespace id3v2;

unsigned byteAt(std::span<const std::byte> bytes, std::size_t offset) { return std::to_integer<unsigned>(bytes[offset]); }

// Gives a value in every case; it is optional so that it can stand beside syncSafe in one
// conditional expression. Neither checks bounds: the callers see to it that the bytes are there.
std::optional<std::size_t> bigEndian32(std::span<const std::byte> bytes, std::size_t offset)
{
    std::size_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = (value << 8) | byteAt(bytes, offset + i);
    return value;
}

// Each byte carries seven bits, so 00 00 02 01 is 2 * 128 + 1 = 257. A byte with its top bit set
// cannot belong to such a number, and the whole is refused.
std::optional<std::size_t> syncSafe(std::span<const std::byte> bytes, std::size_t offset, std::size_t count)
{
    std::size_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned part = byteAt(bytes, offset + i);
        if (part >= SyncSafeLimit)
            return std::nullopt;
        value = (value << SyncSafeBits) | part;
    }
    return value;
}

void putBigEndian32(std::vector<std::byte>& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = std::byte(static_cast<unsigned char>(value >> (8 * (3 - i))));
}

// The reverse of syncSafe, highest group first: 257 in four bytes becomes 00 00 02 01.
void putSyncSafe(std::vector<std::byte>& bytes, std::size_t offset, std::size_t count, std::uint64_t value)
{
    for (std::size_t i = 0; i < count; ++i)
        bytes[offset + i] = std::byte(static_cast<unsigned char>((value >> (SyncSafeBits * (count - 1 - i))) & (SyncSafeLimit - 1)));
}

// Padding that a CRC covers is fed to it from here.
constexpr std::array<std::byte, 4096> ZeroRun{};

bool isFrameIdCharacter(unsigned c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The extended header's length, as its own size field gives it; nullopt for
// one too short to hold its own flags.
std::optional<std::size_t> extendedHeaderSize(unsigned version, std::span<const std::byte> body)
{
    if (body.size() < V23ExtendedSizeFieldSize)
        return std::nullopt;
    if (version == V23MajorVersion) {
        const auto size = bigEndian32(body, 0);
        if (!size || (*size != V23ExtendedSizeWithoutCrc && *size != V23ExtendedSizeWithCrc))
            return std::nullopt;
        // Version 2.3 counts only what follows the size field, so the field is added; the size in
        // version 2.4 already includes it.
        return *size + V23ExtendedSizeFieldSize;
    }
    const auto size = syncSafe(body, 0, V23ExtendedSizeFieldSize);
    if (!size || *size < V24FlagDataOffset)
        return std::nullopt;
    return size;
}

// Where the CRC lies within the extended header, if it carries one.
std::optional<std::size_t> crcOffset(const TagLayout& layout)
{
    // Frames that start at 0 mean that there is no extended header.
    if (layout.framesStart == 0)
        return std::nullopt;
    const std::span<const std::byte> extended = layout.body().first(layout.framesStart);
    if (layout.version == V23MajorVersion) {
        // The flag alone is not enough: renderTag writes the CRC at this offset unchecked, so
        // there must be room for it too.
        if (extended.size() < V23CrcOffset + V23CrcSize || (byteAt(extended, V23ExtendedFlagsOffset) & V23CrcFlag) == 0)
            return std::nullopt;
        return V23CrcOffset;
    }
    if (extended.size() <= V24ExtendedFlagsOffset)
        return std::nullopt;
    const unsigned flags = byteAt(extended, V24ExtendedFlagsOffset);
    if ((flags & V24CrcFlag) == 0)
        return std::nullopt;
    // The update flag's data (a length byte of 0) come first.
    std::size_t offset = V24FlagDataOffset;
    if ((flags & V24UpdateFlag) != 0) {
        if (offset >= extended.size())
            return std::nullopt;
        // Skips the length byte and as many bytes as it announces.
        offset += 1 + byteAt(extended, offset);
    }
    if (offset + 1 + V24CrcSize > extended.size())
        return std::nullopt;
    // Steps over the CRC's own length byte.
    return offset + 1;
}

}  // namespace

bool TagLayout::unsynchronised() const { return (byteAt(header, FlagsOffset) & UnsynchronisationFlag) != 0; }

// Offsets in the layout count from the start of the body, behind the tag header, and after any
// resynchronisation. In a version 2.3 tag unsynchronised whole they are therefore not positions in
// `tag`. One malformed frame refuses the whole tag, so that a caller never gets part of the frames
// as if they were all.
std::optional<TagLayout> parseTagLayout(std::span<const std::byte> tag)
{
    if (tag.size() < HeaderSize)
        return std::nullopt;
    const std::int64_t size = id3v2TagSize(tag.first<HeaderSize>());
    if (size <= 0 || static_cast<std::size_t>(size) > tag.size())
        return std::nullopt;
    TagLayout layout;
    layout.version = byteAt(tag, MajorVersionOffset);
    if (layout.version != V23MajorVersion && layout.version != V24MajorVersion)
        return std::nullopt;
    const unsigned flags = byteAt(tag, FlagsOffset);
    layout.totalSize = static_cast<std::size_t>(size);
    layout.footer = layout.version == FooterMajorVersion && (flags & FooterFlag) != 0;
    layout.header.assign(tag.begin(), tag.begin() + HeaderSize);
    // The total size counts the header and any footer, so both come off to leave the body.
    const std::span<const std::byte> stored = tag.subspan(HeaderSize, layout.totalSize - HeaderSize - (layout.footer ? FooterSize : 0));
    // Version 2.4 unsynchronises frame by frame; 2.3 the whole tag.
    if (layout.version == V23MajorVersion && (flags & UnsynchronisationFlag) != 0)
        layout.resynchronisedBody = resynchronised(stored);
    else
        layout.storedBody = stored;
    const std::span<const std::byte> body = layout.body();

    // Read from the resynchronised body, since unsynchronisation in version 2.3 covers the
    // extended header as well.
    if ((flags & ExtendedHeaderFlag) != 0) {
        const auto extended = extendedHeaderSize(layout.version, body);
        if (!extended || *extended > body.size())
            return std::nullopt;
        layout.framesStart = *extended;
    }
    std::size_t offset = layout.framesStart;
    // A zero byte where an identifier would begin is padding. Too few bytes for a frame header end
    // the loop as well; holdsOnlyItsOwnBytes looks at what they are.
    while (offset + FrameHeaderSize <= body.size() && byteAt(body, offset) != 0) {
        FrameSpan frame;
        for (std::size_t i = 0; i < FrameIdSize; ++i) {
            const unsigned c = byteAt(body, offset + i);
            if (!isFrameIdCharacter(c))
                return std::nullopt;
            frame.id.push_back(static_cast<char>(c));
        }
        // The same four bytes differ by version: 00 00 01 00 is 256 in version 2.3 and 128 in
        // version 2.4.
        const auto dataSize = layout.version == V23MajorVersion ? bigEndian32(body, offset + FrameSizeOffset)
                                                                 : syncSafe(body, offset + FrameSizeOffset, 4);
        // The loop's condition keeps this subtraction from wrapping, and the check keeps `offset`
        // within the body for the next round.
        if (!dataSize || *dataSize > body.size() - offset - FrameHeaderSize)
            return std::nullopt;
        frame.offset = offset;
        frame.size = FrameHeaderSize + *dataSize;
        offset += frame.size;
        layout.frames.push_back(std::move(frame));
    }
    layout.framesEnd = offset;
    return layout;
}

// `tag` must be the bytes the layout was parsed from. renderTag writes padding as zeros and makes
// the footer from the header, so anything else found in these places would be lost when the tag is
// written again.
bool holdsOnlyItsOwnBytes(const TagLayout& layout, std::span<const std::byte> tag)
{
    const auto padding = layout.body().subspan(layout.framesEnd);
    if (std::any_of(padding.begin(), padding.end(), [](std::byte b) { return b != std::byte{0}; }))
        return false;
    if (!layout.footer)
        return true;
    // A footer repeats the header behind its own identifier.
    const auto footer = tag.subspan(layout.totalSize - FooterSize, FooterSize);
    return std::memcmp(footer.data(), FooterIdentifier, IdentifierSize) == 0
        && std::equal(footer.begin() + IdentifierSize, footer.end(), layout.header.begin() + IdentifierSize);
}

// `frame` must come from this layout, as its offsets are used unchecked. Compressed or encrypted
// data give nullopt rather than bytes the caller could not read.
std::optional<std::vector<std::byte>> frameData(const TagLayout& layout, const FrameSpan& frame)
{
    const unsigned format = byteAt(layout.body(), frame.offset + FrameFormatFlagsOffset);
    auto data = layout.body().subspan(frame.offset + FrameHeaderSize, frame.size - FrameHeaderSize);
    if (layout.version == V23MajorVersion) {
        if ((format & (V23FrameCompressed | V23FrameEncrypted)) != 0)
            return std::nullopt;
        // parseTagLayout has already resynchronised the body, so doing it here would take out
        // bytes that belong to the data.
        return std::vector<std::byte>(data.begin(), data.end());
    }
    if ((format & (V24FrameCompressed | V24FrameEncrypted)) != 0)
        return std::nullopt;
    if ((format & V24FrameDataLength) != 0) {
        if (data.size() < V24DataLengthSize)
            return std::nullopt;
        // The length stands before the data and is dropped unused, since the frame's size already
        // bounds them.
        data = data.subspan(V24DataLengthSize);
    }
    // In version 2.4 either the frame's own flag or the tag's is enough.
    if ((format & V24FrameUnsynchronised) != 0 || layout.unsynchronised())
        return resynchronised(data);
    return std::vector<std::byte>(data.begin(), data.end());
}

// Keeps the tag's old size when the new content fits, so that what follows it in the file need not
// move; otherwise the tag grows and gets `growthPadding`. The frames are given as the layout's
// body holds them: for a version 2.3 tag unsynchronised whole, that is before unsynchronisation,
// which is applied here.
std::optional<ByteRuns> renderTag(const TagLayout& layout, ByteRuns frames, std::size_t growthPadding)
{
    const std::size_t room = layout.totalSize - HeaderSize - (layout.footer ? FooterSize : 0);
    const bool wholeTagUnsynchronised = layout.version == V23MajorVersion && layout.unsynchronised();
    const auto extendedBytes = layout.body().first(layout.framesStart);
    std::vector<std::byte> extended(extendedBytes.begin(), extendedBytes.end());
    const auto crcAt = crcOffset(layout);
    std::uint32_t framesCrc = 0;
    // The CRC is carried from block to block. Version 2.3 covers the frames alone, so this value
    // is final there; version 2.4 goes on over the padding, anew in each round.
    if (crcAt)
        frames.forEachBlock([&framesCrc](std::span<const std::byte> block) {
            framesCrc = crc32Of(block, framesCrc);
            return true;
        });
    // Only a tag unsynchronised whole needs its frames in one piece.
    const std::vector<std::byte> plainFrames = wholeTagUnsynchronised ? frames.bytes() : std::vector<std::byte>{};

    // The padding size and the CRC depend on the size of what they describe,
    // and unsynchronisation may change that size again: a few rounds settle it.
    std::size_t padding = 0;
    std::vector<std::byte> unsynchronisedBody;
    std::size_t storedSize = 0;
    constexpr int Rounds = 4;
    for (int round = 0;; ++round) {
        // Better no tag than one whose extended header tells of another padding than it has.
        if (round == Rounds)
            return std::nullopt;
        // Without an extended header `extended` is empty and neither branch writes anything.
        if (layout.version == V23MajorVersion && extended.size() >= V23PaddingSizeOffset + V23CrcSize) {
            putBigEndian32(extended, V23PaddingSizeOffset, static_cast<std::uint32_t>(padding));
            if (crcAt)
                putBigEndian32(extended, *crcAt, framesCrc);
        } else if (crcAt) {
            std::uint32_t crc = framesCrc;
            for (std::size_t left = padding; left > 0;) {
                const std::size_t block = std::min(left, ZeroRun.size());
                crc = crc32Of(std::span(ZeroRun).first(block), crc);
                left -= block;
            }
            putSyncSafe(extended, *crcAt, V24CrcSize, crc);
        }
        // The extended header was just changed and is unsynchronised along with the frames, so the
        // body is made anew each round.
        if (wholeTagUnsynchronised) {
            std::vector<std::byte> plain = extended;
            plain.insert(plain.end(), plainFrames.begin(), plainFrames.end());
            unsynchronisedBody = unsynchronised(plain);
            storedSize = unsynchronisedBody.size();
        } else {
            storedSize = extended.size() + frames.size();
        }
        std::size_t wanted = 0;
        // A tag with a footer may have no padding, so it keeps its size only when the content
        // fills the room exactly. Without one, 900 bytes in a room of 1000 get 100 of padding, and
        // 1100 bytes get `growthPadding`.
        if (storedSize <= room && (!layout.footer || storedSize == room))
            wanted = room - storedSize;
        else
            wanted = layout.footer ? 0 : growthPadding;
        // Settled once the padding wanted is the one this round wrote into the extended header.
        // With 900 bytes in a room of 1000, round 0 tries 0 and wants 100, and round 1 writes 100
        // and ends.
        if (wanted == padding)
            break;
        padding = wanted;
    }

    std::vector<std::byte> header = layout.header;
    // The size field leaves out the header and the footer.
    putSyncSafe(header, SizeOffset, SizeBytes, storedSize + padding);
    ByteRuns tag;
    // Copied, not moved: the footer below is made from the same bytes, new size included.
    tag.appendOwn(header);
    if (wholeTagUnsynchronised) {
        tag.appendOwn(std::move(unsynchronisedBody));
    } else {
        // An empty extended header adds no run.
        tag.appendOwn(std::move(extended));
        tag.append(std::move(frames));
    }
    tag.appendZeros(padding);
    if (layout.footer) {
        std::memcpy(header.data(), FooterIdentifier, IdentifierSize);
        tag.appendOwn(std::move(header));
    }
    return tag;
}

}  // namespace kelbrin
