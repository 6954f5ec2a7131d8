// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelbrin {

// What every header of a stream shares, learnt from its first frame, and
// the frame size by bit rate index and padding bit: most frames of a stream
// need no more than a look at the bytes that differ between them.
class StreamShape {
public:
    void learn(const FrameHeader& header, std::span<const std::byte> headerBytes);

    // The size of the frame whose header `headerBytes` (four bytes) begins
    // when it is one of this stream's at sight; 0 when it needs the full
    // look (it may be damaged, or another stream's).
    std::size_t frameSizeAtSight(std::span<const std::byte> headerBytes) const;
    // The stream's header with the bit rate, padding and channel mode of a
    // frame that `frameSizeAtSight` took.
    FrameHeader headerAtSight(std::span<const std::byte> headerBytes) const;

private:
    FrameHeader stream_;
    std::byte secondByte_{};
    unsigned sampleRateBits_ = 0;
    bool mono_ = false;
    std::array<std::uint16_t, 32> sizes_{};
    std::array<std::uint16_t, 16> kbps_{};
};

}  // namespace kelbrin
