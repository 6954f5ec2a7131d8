// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kelbrin {

// The bits of audio data (all granules and channels) that a Layer III
// frame's side information declares; nullopt when the frame is too short to
// hold its side information.
std::optional<std::size_t> audioDataBits(std::span<const std::byte> frame, const FrameHeader& header);

// `frame` rewritten so that it needs no bit reservoir: its audio data, of
// which the first bytes are the last ones of `carried` (the main data before
// it), move into the frame itself, at a bit rate high enough to hold them,
// without CRC. What follows its audio data stays at the frame's end, so the
// frames behind it find there the bytes they take from it. It decodes as the
// original does, with a decoder that has nothing to overlap. Empty when
// `carried` lacks bytes the frame needs or no bit rate holds them.
std::vector<std::byte> selfContainedFrame(std::span<const std::byte> frame, const FrameHeader& header,
                                          std::span<const std::byte> carried);

}  // namespace kelbrin
