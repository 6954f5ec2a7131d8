// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/id3v2/byteruns.h"
#include "formats/id3v2/id3v2.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelbrin {

namespace id3v2 {
inline constexpr unsigned UnsynchronisationFlag = 0x80;
inline constexpr unsigned ExtendedHeaderFlag = 0x40;
inline constexpr std::size_t FrameHeaderSize = 10;
inline constexpr std::size_t FrameIdSize = 4;
inline constexpr std::size_t FrameSizeOffset = 4;
inline constexpr std::size_t FrameStatusFlagsOffset = 8;
inline constexpr std::size_t FrameFormatFlagsOffset = 9;
// Version 2.3: the extended header's size leaves out its own four bytes; its
// padding size says how much padding follows the frames.
inline constexpr std::size_t V23ExtendedSizeFieldSize = 4;
inline constexpr std::size_t V23ExtendedFlagsOffset = 4;
inline constexpr std::size_t V23PaddingSizeOffset = 6;
inline constexpr std::size_t V23CrcOffset = 10;
inline constexpr std::size_t V23CrcSize = 4;
inline constexpr unsigned V23CrcFlag = 0x80;
// What the 2.3 size field counts: the flags and the padding size, and the CRC.
inline constexpr std::size_t V23ExtendedSizeWithoutCrc = 6;
inline constexpr std::size_t V23ExtendedSizeWithCrc = V23ExtendedSizeWithoutCrc + V23CrcSize;
inline constexpr unsigned V23FrameCompressed = 0x80;
inline constexpr unsigned V23FrameEncrypted = 0x40;
// Version 2.4: the extended header's sizes are sync-safe; each flag that is
// set brings its data, a length byte first, in the order of the flags.
inline constexpr std::size_t V24ExtendedFlagsOffset = 5;
inline constexpr std::size_t V24FlagDataOffset = 6;
inline constexpr unsigned V24UpdateFlag = 0x40;
inline constexpr unsigned V24CrcFlag = 0x20;
inline constexpr std::size_t V24CrcSize = 5;
inline constexpr unsigned V24FrameCompressed = 0x08;
inline constexpr unsigned V24FrameEncrypted = 0x04;
inline constexpr unsigned V24FrameUnsynchronised = 0x02;
inline constexpr unsigned V24FrameDataLength = 0x01;
inline constexpr std::size_t V24DataLengthSize = 4;
inline constexpr unsigned V23MajorVersion = 3;
inline constexpr unsigned V24MajorVersion = 4;
}  // namespace id3v2

// One frame of a tag: where it lies in the tag's body, header included.
struct FrameSpan {
    std::string id;
    std::size_t offset = 0;
    std::size_t size = 0;
};

// A version 2.3 or 2.4 tag taken apart as far as putting it together again
// needs: every byte that is not a frame being set is kept as it was.
struct TagLayout {
    unsigned version = 0;
    std::size_t totalSize = 0;   // header and footer included
    bool footer = false;
    std::vector<std::byte> header;
    // Everything between the header and the footer, where it lies in the tag
    // that was parsed (which must outlive the layout); for a version 2.3 tag
    // whose unsynchronisation is undone, a copy of its own.
    std::span<const std::byte> body() const
    {
        return resynchronisedBody ? std::span<const std::byte>(*resynchronisedBody) : storedBody;
    }
    std::span<const std::byte> storedBody;
    std::optional<std::vector<std::byte>> resynchronisedBody;
    std::size_t framesStart = 0;   // behind the extended header
    std::size_t framesEnd = 0;     // behind the last frame: padding follows
    std::vector<FrameSpan> frames;

    bool unsynchronised() const;
};

// Nullopt for a tag of another version, or one whose frames do not add up.
std::optional<TagLayout> parseTagLayout(std::span<const std::byte> tag);

// Whether the tag's extent holds nothing but its own parts: behind the
// frames only padding of zeros, and the footer that its flag announces.
// Anything else there (the stream's first bytes, where its size says too
// much; bytes of frames cut out without making the padding zeros) would be
// taken for padding and lost when the tag is written again.
bool holdsOnlyItsOwnBytes(const TagLayout& layout, std::span<const std::byte> tag);

// A frame's data behind its header, as a reader takes them; nullopt for a
// compressed or encrypted frame.
std::optional<std::vector<std::byte>> frameData(const TagLayout& layout, const FrameSpan& frame);

// The tag with its frames given anew, whole frames in order, and the rest
// as it was: the extended header (its padding size and CRC made true again),
// the version, the flags. The size stays when they fit, padding taking up
// the rest; otherwise the tag grows, with `growthPadding` bytes of padding
// for later changes. Nullopt when it cannot be put together. The runs see
// what `frames` see, and never the layout's own bytes.
std::optional<ByteRuns> renderTag(const TagLayout& layout, ByteRuns frames, std::size_t growthPadding);

}  // namespace kelbrin
