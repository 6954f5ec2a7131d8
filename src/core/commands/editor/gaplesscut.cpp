// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/gaplesscut.h"

#include "commands/editor/gaplesstimeline.h"
#include "formats/mpeg/infoframe.h"
#include "formats/mpeg/reservoir.h"

#include <algorithm>

namespace kelbrin {

namespace {

// Frames before the cut's frame that part 2 decodes without playing them.
constexpr std::int64_t LeadInFrames = 2;
// Frames looked at on either side of where part 2 begins for the reservoir:
// more than the lowest bit rate needs to span the furthest reach.
constexpr std::int64_t ReservoirFrames = 16;
// Audio frames that decoders need to see in a stream.
constexpr std::int64_t MinimumFrames = 2;

// The main-data bytes that the frames from `first` on take from before it.
std::vector<std::byte> reservoirBefore(const std::vector<StreamFrame>& frames, std::size_t first)
{
    // How far back any frame from `first` on reaches past `first`'s start.
    std::int64_t reach = 0;
    std::int64_t between = 0;
    for (std::size_t k = first; k < frames.size() && between < reservoirReach(frames[k].header); ++k) {
        reach = std::max<std::int64_t>(reach, mainDataBegin(frames[k].bytes, frames[k].header) - between);
        between += static_cast<std::int64_t>(mainDataSize(frames[k].header));
    }
    // The last `reach` main-data bytes before it; zeros where the stream
    // holds fewer, as a decoder that starts there would have.
    std::vector<std::byte> carried(static_cast<std::size_t>(reach), std::byte{0});
    auto out = carried.end();
    for (std::size_t k = first; k-- > 0 && out != carried.begin();) {
        const StreamFrame& frame = frames[k];
        const std::size_t body = std::min(mainDataSize(frame.header), frame.bytes.size() - frame.header.sideInfoEnd());
        const auto take = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(body), out - carried.begin());
        out = std::copy_backward(frame.bytes.end() - take, frame.bytes.end(), out);
    }
    return carried;
}

std::vector<std::byte> concat(std::vector<std::byte> a, const std::vector<std::byte>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

std::vector<std::byte> gaplessHeaderFrame(File& file, const MpegStream& stream, std::span<const std::byte> model)
{
    if (statesGaps(stream))
        return firstFrameBytes(file, stream.start, stream.end);
    return newInfoFrame(model);
}

std::optional<GaplessCutPlan> planGaplessCut(File& file, const MpegStream& stream, std::int64_t milliseconds,
                                             std::span<std::byte> buffer)
{
    GaplessCutPlan plan;
    const GaplessTimeline timeline = gaplessTimeline(stream);
    const int rate = stream.first.sampleRate;
    const std::int64_t cut = sampleAt(milliseconds, rate);
    if (milliseconds <= 0 || cut <= 0 || cut >= timeline.played) {
        plan.outside = true;
        return plan;
    }
    const std::int64_t samplesPerFrame = stream.first.samplesPerFrame();
    // The cut as an index of the decoder's output.
    const std::int64_t output = cut + timeline.skipped;
    const std::int64_t cutFrame = output / samplesPerFrame;
    const std::int64_t intoFrame = output % samplesPerFrame;
    const std::int64_t firstFrames = cutFrame + (intoFrame > 0 ? 1 : 0);
    const std::int64_t leadIn = std::max<std::int64_t>(0, cutFrame - LeadInFrames);

    const std::int64_t windowStart = std::max<std::int64_t>(0, leadIn - ReservoirFrames);
    const std::int64_t windowEnd = std::max(std::max(firstFrames, MinimumFrames) + 1, leadIn + ReservoirFrames);
    std::optional<FrameRun> run = audioFrameRun(file, stream, windowStart, windowEnd - windowStart, buffer);
    if (!run)
        return std::nullopt;
    const auto at = [&](std::int64_t index) -> std::int64_t {
        const auto i = static_cast<std::size_t>(index - windowStart);
        return i < run->frames.size() ? run->frames[i].offset : run->end;
    };
    const auto leadInIndex = static_cast<std::size_t>(leadIn - windowStart);
    if (leadInIndex >= run->frames.size())
        return std::nullopt;
    const StreamFrame& model = run->frames[leadInIndex];

    const std::vector<std::byte> header = gaplessHeaderFrame(file, stream, model.bytes);
    const std::vector<std::byte> carrier = silentFrame(model.bytes, reservoirBefore(run->frames, leadInIndex));
    if (header.empty() || carrier.empty())
        return std::nullopt;
    const int spf = static_cast<int>(samplesPerFrame);

    GaplessPart& first = plan.parts[0];
    first.head = header;
    first.delay = stream.delay();
    if (!statesGaps(stream)) {
        // The 12-bit delay field cannot be negative: a silent frame in front
        // lets it skip no more than the stream's own samples.
        first.head = concat(header, silentFrame(model.bytes, {}));
        first.delay = spf - mpeg::DecoderDelay;
    }
    // Decoders take a stream of a single audio frame for no stream at all:
    // such a part 1 gets the next frame too, and the padding to drop it.
    const std::int64_t firstTaken = std::min(std::max(firstFrames, MinimumFrames), stream.audioFrames);
    first.from = stream.audioStart;
    first.count = at(firstTaken) - stream.audioStart;
    first.padding = static_cast<int>(firstTaken * samplesPerFrame - output) + mpeg::DecoderDelay;

    GaplessPart& second = plan.parts[1];
    second.head = concat(header, carrier);
    second.from = at(leadIn);
    second.count = stream.end - second.from;
    second.delay = static_cast<int>((1 + cutFrame - leadIn) * samplesPerFrame + intoFrame) - mpeg::DecoderDelay;
    // A stream without gaps plays to its end: a padding of the decoder's
    // own delay says so.
    second.padding = statesGaps(stream) ? stream.padding() : mpeg::DecoderDelay;
    return plan;
}

}  // namespace kelbrin
