// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/mpegstream.h"

#include <cstdint>

namespace kelbrin {

// What a gapless decoder plays of a stream, in samples of its output: with a
// LAME header it drops the encoder delay and its own delay at the start and
// the padding, less its own delay, at the end; without one it plays every
// sample it decodes.
struct GaplessTimeline {
    std::int64_t skipped = 0;   // decoder output before the first sample played
    std::int64_t played = 0;

    std::int64_t milliseconds(int sampleRate) const;
};

// Whether the stream's first frame holds the delay and padding that a
// gapless decoder honours.
bool statesGaps(const MpegStream& stream);

GaplessTimeline gaplessTimeline(const MpegStream& stream);

// The sample at a time on that timeline, to the nearest.
std::int64_t sampleAt(std::int64_t milliseconds, int sampleRate);

}  // namespace kelbrin
