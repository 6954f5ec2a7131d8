// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kelbrin {

// A Layer III frame's audio data may begin in the frames before it (the bit
// reservoir): its side information says how many bytes of earlier frames'
// main data it starts back. Main data are a frame's bytes behind its side
// information; headers, CRCs and side information in between do not count.
namespace reservoir {
// The furthest back main_data_begin can reach, by version (9 and 8 bits).
inline constexpr int Mpeg1Reach = 511;
inline constexpr int Mpeg2Reach = 255;
}  // namespace reservoir

int reservoirReach(const FrameHeader& header);

// The bytes of `frame` behind its side information.
std::size_t mainDataSize(const FrameHeader& header);

// How many main-data bytes before its own the frame's audio data begin.
int mainDataBegin(std::span<const std::byte> frame, const FrameHeader& header);

// Whether the frame's side information is all zero: no audio data, and
// silence from a decoder that has nothing to overlap.
bool isSilentFrame(std::span<const std::byte> frame, const FrameHeader& header);

// A frame of silence in the stream of `model` (a frame of that stream, its
// header at least), without CRC, whose main data end with `carried`: the
// decoder keeps them as its reservoir for the frames that follow. Its side
// information is all zero, so it decodes to silence and leaves a fresh
// decoder as fresh as it found it. Its bit rate is the model's when the
// bytes fit there, else the lowest that holds them. Empty when no bit rate
// holds them.
std::vector<std::byte> silentFrame(std::span<const std::byte> model, std::span<const std::byte> carried);

// The lowest bit rate index of the model's stream whose frames (unpadded,
// without CRC) hold `bytes` in all; 0 when none does.
unsigned bitrateIndexHolding(std::span<const std::byte> model, std::size_t bytes);

// The model's four header bytes with another bit rate index, no padding and no CRC.
std::vector<std::byte> headerWithBitrate(std::span<const std::byte> model, unsigned bitrateIndex);

}  // namespace kelbrin
