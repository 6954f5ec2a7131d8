// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/gaplessjoin.h"

#include "commands/editor/gaplesstimeline.h"
#include "files/file.h"
#include "formats/mpeg/reservoir.h"

#include <algorithm>

namespace kelbrin {

namespace {

// A second part's lead-in: the frames before the cut's frame, and the cut's
// frame itself when the cut falls inside it. Its delay tells how many: the
// silent frame, the lead-in and the samples of the cut's frame before the cut.
std::int64_t leadInFrames(const MpegStream& stream)
{
    const std::int64_t samplesPerFrame = stream.first.samplesPerFrame();
    const std::int64_t skipped = stream.delay() + mpeg::DecoderDelay;
    return skipped / samplesPerFrame - 1 + (skipped % samplesPerFrame > 0 ? 1 : 0);
}

}  // namespace

std::optional<std::int64_t> secondStreamFrom(File& first, const MpegStream& firstStream, File& second,
                                             const MpegStream& secondStream, std::span<std::byte> buffer)
{
    if (!statesGaps(secondStream))
        return secondStream.audioStart;
    // A part 1 may end a frame or more behind the cut, which its padding drops.
    const std::int64_t behindCut =
        statesGaps(firstStream)
            ? std::max(0, firstStream.padding() - mpeg::DecoderDelay) / firstStream.first.samplesPerFrame()
            : 0;
    const std::int64_t leadIn = leadInFrames(secondStream) + behindCut;
    if (leadIn < 1)
        return secondStream.audioStart;
    const std::optional<FrameRun> run = audioFrameRun(second, secondStream, 0, leadIn + 1, buffer);
    if (!run)
        return std::nullopt;
    if (static_cast<std::int64_t>(run->frames.size()) != leadIn + 1
        || !isSilentFrame(run->frames[0].bytes, run->frames[0].header))
        return secondStream.audioStart;
    const std::int64_t leadInStart = run->frames[1].offset;
    const std::int64_t leadInBytes = run->end - leadInStart;
    if (leadInBytes > firstStream.end - firstStream.audioStart)
        return secondStream.audioStart;
    // Taken once only when File 1 ends with those very frames.
    std::vector<std::byte> mine(static_cast<std::size_t>(leadInBytes));
    std::vector<std::byte> theirs(mine.size());
    if (first.readAt(firstStream.end - leadInBytes, mine.data(), mine.size()) != leadInBytes
        || second.readAt(leadInStart, theirs.data(), theirs.size()) != leadInBytes)
        return std::nullopt;
    return mine == theirs ? run->end : secondStream.audioStart;
}

}  // namespace kelbrin
