// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/copy.h"
#include "formats/mpeg/streamshape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelbrin {

// What a walk over a header frame and the audio frames behind it finds, as
// an output's Xing or Info header must state it.
struct AudioFrameTotals {
    std::int64_t audioStart = 0;   // behind the header frame
    std::int64_t end = 0;          // the end of the last frame
    std::int64_t frames = 0;       // audio frames
    std::vector<std::int64_t> offsets;   // where each audio frame begins, for a header
    std::uint16_t musicCrc = 0;
    bool variableRate = false;
};

// Counts the frames of an output as a copy writes it, so that its header
// can be stated without reading the output again. The first frame is the
// header frame. It follows frames only while each starts where the one before
// ended and is one that a frame walk takes at sight; at anything else it
// gives up, and the walk does the work.
class FrameTally : public CopyWatcher {
public:
    // `start`: where the header frame begins in the output.
    explicit FrameTally(std::int64_t start);

    void written(std::span<const std::byte> bytes) override;

    // The totals when the frames end exactly at `end`, else nullopt.
    std::optional<AudioFrameTotals> finish(std::int64_t end) const;

private:
    void takeHeader();

    std::int64_t position_;        // the output offset of the next byte written
    std::int64_t nextFrame_;
    bool gaveUp_ = false;
    bool shapeKnown_ = false;
    StreamShape shape_;
    std::array<std::byte, mpeg::FrameHeaderSize> header_{};
    std::size_t headerFill_ = 0;
    int firstRate_ = 0;
    AudioFrameTotals totals_;
};

}  // namespace kelbrin
