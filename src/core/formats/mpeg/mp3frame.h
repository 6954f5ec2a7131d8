// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "formats/mpeg/frameheader.h"

namespace kelbrin {

// The header of an MPEG audio frame, as far as the editor needs it to know
// that a stream runs at 16 bytes per millisecond.
namespace mpeg {
inline constexpr std::size_t ModeByteOffset = 3;
inline constexpr unsigned ChannelModeShift = 6;
inline constexpr unsigned MonoChannelMode = 3;
// A first frame that holds a Xing, Info or VBRI header carries its marker
// behind the frame header and the side information of a two-channel MPEG-1
// frame (the VBRI header always sits there).
inline constexpr std::size_t TwoChannelSideInfoSize = 32;
inline constexpr std::size_t RateMarkerOffset = FrameHeaderSize + TwoChannelSideInfoSize;
inline constexpr std::size_t RateMarkerSize = 4;
// Bytes from the frame start that decide whether it opens a standard stream.
inline constexpr std::size_t FirstFrameCheckSize = RateMarkerOffset + RateMarkerSize;
}  // namespace mpeg

// Whether `frame` (the bytes from a frame start, `mpeg::FirstFrameCheckSize`
// of them unless the file ends first) opens a standard stream: the standard sync bytes (MPEG-1 Layer III
// without CRC, 128 kbit/s, 44.1 kHz, no padding, the private bit clear), two channels (the
// encoder may change the mode extension, copyright, original and emphasis
// bits from frame to frame), and no variable-rate header, whose stream
// cannot be measured at a constant rate.
bool opensStandardStream(std::span<const std::byte> frame);

}  // namespace kelbrin
