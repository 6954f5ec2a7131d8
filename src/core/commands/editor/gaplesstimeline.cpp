// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/gaplesstimeline.h"

#include <algorithm>

namespace kelbrin {

namespace {
constexpr std::int64_t MillisecondsPerSecond = 1000;
}  // namespace

std::int64_t GaplessTimeline::milliseconds(int sampleRate) const
{
    return sampleRate > 0 ? played * MillisecondsPerSecond / sampleRate : 0;
}

bool statesGaps(const MpegStream& stream)
{
    return stream.hasInfoHeader() && stream.vbr->hasGaps();
}

GaplessTimeline gaplessTimeline(const MpegStream& stream)
{
    const std::int64_t decoded = stream.audioFrames * stream.first.samplesPerFrame();
    GaplessTimeline timeline;
    std::int64_t trimmed = 0;
    if (statesGaps(stream)) {
        timeline.skipped = stream.delay() + mpeg::DecoderDelay;
        // The decoder's own delay pushes the end out by as much as it holds back.
        trimmed = std::max(0, stream.padding() - mpeg::DecoderDelay);
    }
    timeline.played = std::max<std::int64_t>(0, decoded - timeline.skipped - trimmed);
    return timeline;
}

std::int64_t sampleAt(std::int64_t milliseconds, int sampleRate)
{
    return (milliseconds * sampleRate + MillisecondsPerSecond / 2) / MillisecondsPerSecond;
}

}  // namespace kelbrin
