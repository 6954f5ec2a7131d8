// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelbrin {

// The Xing ("Xing" for variable, "Info" for constant rate) header that an
// encoder puts in a silent first frame, with the LAME extension behind it,
// and Fraunhofer's VBRI header. Players take a stream's length and seek
// points from them, so every output that carries a copy must carry its own.
namespace xing {
inline constexpr std::size_t MarkerSize = 4;
inline constexpr std::size_t FlagsSize = 4;
inline constexpr std::size_t FieldSize = 4;
inline constexpr std::size_t TocSize = 100;
inline constexpr std::uint32_t FramesFlag = 0x1;
inline constexpr std::uint32_t BytesFlag = 0x2;
inline constexpr std::uint32_t TocFlag = 0x4;
inline constexpr std::uint32_t QualityFlag = 0x8;
// A seek table entry is the byte position as a share of 256.
inline constexpr int TocScale = 256;
inline constexpr int TocMaxEntry = 255;

// The LAME extension, from its start.
inline constexpr std::size_t LameSize = 36;
inline constexpr std::size_t LameGapsOffset = 21;   // 12 bits delay, 12 bits padding
inline constexpr std::size_t LameGapsSize = 3;
inline constexpr std::size_t LameMusicLengthOffset = 28;
inline constexpr std::size_t LameMusicCrcOffset = 32;
inline constexpr std::size_t LameTagCrcOffset = 34;
inline constexpr int MaxGap = 0xFFF;

// VBRI sits at a fixed place behind the header of any frame.
inline constexpr std::size_t VbriOffset = 36;
inline constexpr std::size_t VbriFramesOffset = 14;
inline constexpr std::size_t VbriMinimumSize = 18;
}  // namespace xing

// Where a first frame's header fields lie, and what they say.
struct VbrHeader {
    enum class Kind { Xing, Info, Vbri };
    Kind kind = Kind::Xing;
    std::size_t markerOffset = 0;       // from the frame start
    std::uint32_t flags = 0;            // Xing and Info only
    std::optional<std::uint32_t> frames; // audio frames, the header's own frame left out
    std::optional<std::uint32_t> bytes;  // the stream from the header's frame on
    std::optional<std::size_t> lameOffset; // the LAME extension, from the frame start
    int delay = 0;                       // encoder delay and end padding, in samples
    int padding = 0;

    bool hasGaps() const { return lameOffset.has_value(); }
};

// The header inside `frame` (the whole first frame), or nullopt.
std::optional<VbrHeader> readVbrHeader(std::span<const std::byte> frame, const FrameHeader& header);

// A stream's figures as an output's copy of the header must state them.
struct StreamTotals {
    std::uint32_t frames = 0;   // audio frames behind the header's frame
    std::uint32_t bytes = 0;    // from the header's frame to the last frame's end
    std::array<std::uint8_t, xing::TocSize> toc{};
    int delay = 0;
    int padding = 0;
    std::uint16_t musicCrc = 0;
    // Frames of more than one bit rate: an "Info" header becomes "Xing", as
    // players take an Info stream's seek points from a constant rate.
    bool variableRate = false;
};

// Writes `totals` into the Xing/Info header of `frame` (as `vbr` found it):
// the fields its flags announce, the LAME gaps, music length and CRCs. A
// VBRI header is left as it is.
void rewriteVbrHeader(std::span<std::byte> frame, const VbrHeader& vbr, const StreamTotals& totals);

}  // namespace kelbrin
