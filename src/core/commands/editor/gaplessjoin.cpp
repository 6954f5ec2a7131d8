// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/gaplessjoin.h"

#include "commands/editor/gaplesstimeline.h"
#include "files/file.h"
#include "formats/mpeg/reservoir.h"

#include <algorithm>
#include <vector>

namespace kelbrin {

namespace {

// The frames a second part decodes before the cut's frame: its silent
// frames and its lead-in. Its delay tells how many, with the samples of the
// cut's frame before the cut.
struct FramesBeforeCut {
    std::int64_t whole = 0;
    bool cutInsideFrame = false;
};

FramesBeforeCut framesBeforeCut(const MpegStream& stream)
{
    const std::int64_t samplesPerFrame = stream.first.samplesPerFrame();
    const std::int64_t skipped = stream.delay() + mpeg::DecoderDelay;
    return {skipped / samplesPerFrame, skipped % samplesPerFrame > 0};
}

bool sameBytes(File& first, std::int64_t firstAt, File& second, std::int64_t secondAt, std::int64_t count,
               bool& readFailed)
{
    std::vector<std::byte> mine(static_cast<std::size_t>(count));
    std::vector<std::byte> theirs(mine.size());
    if (first.readAt(firstAt, mine.data(), mine.size()) != count
        || second.readAt(secondAt, theirs.data(), theirs.size()) != count) {
        readFailed = true;
        return false;
    }
    return mine == theirs;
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
    const FramesBeforeCut before = framesBeforeCut(secondStream);
    // Past the cut's frame, the frames that part 1 holds as well.
    const std::int64_t shared = (before.cutInsideFrame ? 1 : 0) + behindCut;
    if (before.whole + shared < 1)
        return secondStream.audioStart;
    const std::optional<FrameRun> run = audioFrameRun(second, secondStream, 0, before.whole + shared, buffer);
    if (!run)
        return std::nullopt;
    if (static_cast<std::int64_t>(run->frames.size()) != before.whole + shared)
        return secondStream.audioStart;
    // Silent frames lead the part where it starts past the stream's first
    // frame, or its first lead-in frame is rewritten to hold its own audio
    // data; the frames behind them are File 1's last ones, taken once only.
    std::int64_t silent = 0;
    while (silent < before.whole && isSilentFrame(run->frames[silent].bytes, run->frames[silent].header))
        ++silent;
    std::vector<std::int64_t> leadInStarts;
    for (std::int64_t s = silent; s >= 0; --s)
        leadInStarts.push_back(s);
    if (silent == 0 && before.whole + shared > 1)
        leadInStarts.push_back(1);
    for (const std::int64_t s : leadInStarts) {
        const std::int64_t leadInStart = run->frames[static_cast<std::size_t>(s)].offset;
        const std::int64_t leadInBytes = run->end - leadInStart;
        if (leadInBytes > firstStream.end - firstStream.audioStart)
            continue;
        bool readFailed = false;
        if (sameBytes(first, firstStream.end - leadInBytes, second, leadInStart, leadInBytes, readFailed))
            return run->end;
        if (readFailed)
            return std::nullopt;
    }
    return secondStream.audioStart;
}

}  // namespace kelbrin
