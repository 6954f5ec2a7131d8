// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/gaplesstimeline.h"

namespace kelbrin {

namespace {
// Turns sample counts into milliseconds and back, and reads a stream's gapless figures.
constexpr std::int64_t MillisecondsPerSecond = 1000;
}  // namespace

std::int64_t GaplessTimeline::milliseconds(int sampleRate) const
{
    // The fraction is dropped: 44099 samples at 44100 Hz give 999. A rate of 0 cannot divide, so
    // it gives 0.
    return sampleRate > 0 ? played * MillisecondsPerSecond / sampleRate : 0;
}

bool statesGaps(const MpegStream& stream) { return stream.statesGaps(); }

GaplessTimeline gaplessTimeline(const MpegStream& stream)
{
    return {stream.skippedSamples(), stream.playingSamples()};
}

std::int64_t sampleAt(std::int64_t milliseconds, int sampleRate)
{
    // Adding half the divisor rounds to nearest: 15 ms at 44100 Hz is 661.5 samples and gives 662.
    return (milliseconds * sampleRate + MillisecondsPerSecond / 2) / MillisecondsPerSecond;
}

}  // namespace kelbrin
