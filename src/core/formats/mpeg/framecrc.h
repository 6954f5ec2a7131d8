// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"

#include <cstdint>
#include <span>

namespace kelbrin {

// A frame with a CRC carries, behind its header, the CRC-16 of the header's
// last two bytes and of its side information. An encoder may put its Xing or
// Info marker inside the side information of a silent frame, so a frame
// whose marker changes must get its CRC anew, or a decoder that checks it
// drops the frame.
std::uint16_t frameCrc(std::span<const std::byte> frame, const FrameHeader& header);

// Stores the CRC of a frame that has one; leaves any other frame alone.
void restoreFrameCrc(std::span<std::byte> frame);

}  // namespace kelbrin
