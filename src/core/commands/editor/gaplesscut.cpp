// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/gaplesscut.h"

#include "commands/editor/gaplesstimeline.h"
#include "formats/mpeg/infoframe.h"
#include "formats/mpeg/reservoir.h"
#include "formats/mpeg/selfcontainedframe.h"
#include "formats/mpeg/vbrheader.h"

#include <algorithm>
#include <vector>

namespace kelbrin {

namespace {

// Frames before the cut's frame that part 2 decodes without playing them.
constexpr std::int64_t LeadInFrames = 2;
// An MPEG-1 frame's two granules are lead-in enough where two frames would
// take the delay field past its end, or keep the cut's frame out of step.
constexpr std::int64_t ShortestLeadIn = 1;
// Granules before the cut's frame that must decode right: the one before
// it and the one whose overlap that one needs. Where the cut lies late
// enough in its frame that the filter bank has forgotten the granule
// before, that granule's overlap alone, and so one granule, is enough.
constexpr std::int64_t LeadInGranules = 2;
// Lead-ins longer than needed, tried where the shorter ones cannot keep the
// cut's frame in step with the delay field's reach.
constexpr std::int64_t LongestLeadIn = LeadInFrames + 4;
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

std::vector<std::byte> repeated(const std::vector<std::byte>& frame, std::int64_t times)
{
    std::vector<std::byte> frames;
    for (std::int64_t i = 0; i < times; ++i)
        frames.insert(frames.end(), frame.begin(), frame.end());
    return frames;
}

// The cut as the frame of the decoder's output that holds it and the
// samples of that frame before it.
struct CutInFrames {
    std::int64_t frame = 0;
    std::int64_t intoFrame = 0;
};

// Where part 2 begins: `silent` frames of silence, then the stream's frames
// from `leadIn` on, the first of them `rewritten` to need no reservoir where
// no silent frame carries it.
struct SecondStart {
    std::int64_t silent = 0;
    std::int64_t leadIn = 0;
    bool rewritten = false;
};

// Granules that mpg123 decodes before the frame that holds the first sample
// it plays, `playedFrame` frames into the stream: it skips all but the last
// few frames before it.
std::int64_t granulesDecodedBefore(std::int64_t playedFrame, std::int64_t frame, std::int64_t granulesPerFrame)
{
    const std::int64_t skipped = std::max<std::int64_t>(0, playedFrame - layer3::DecoderPreFrames);
    return (frame - skipped) * granulesPerFrame;
}

struct SecondStartRule {
    CutInFrames cut;
    std::int64_t samplesPerFrame = 0;
    std::int64_t wholePlayedFrame = 0;   // where the whole's decode plays its first sample
    std::int64_t cycleGranules = 1;
    bool mayRewrite = false;
};

// Where part 2 begins so that the delay field skips everything before the
// cut, preferring a start that keeps the cut's frame in step with the
// whole's decode (mpg123 decodes at most a few frames before it, so the
// number of silent and lead-in frames, not where they sit, decides the step).
// Only the first frame of a stream needs no reservoir, so only there can the
// silent frames be left out, unless the first lead-in frame is rewritten:
// that is the one way to decode only one or two frames before the cut's
// frame, and the last resort, as it changes a frame of the stream. Without a start in
// step, the shortest that fits.
std::optional<SecondStart> secondStart(const SecondStartRule& rule)
{
    const std::int64_t granules = rule.samplesPerFrame / layer3::GranuleSamples;
    const std::int64_t wholeStep = granulesDecodedBefore(rule.wholePlayedFrame, rule.cut.frame, granules);
    std::vector<std::int64_t> leadIns;
    for (std::int64_t frames = LeadInFrames; frames <= LongestLeadIn; ++frames)
        leadIns.push_back(frames);
    leadIns.push_back(ShortestLeadIn);
    std::optional<SecondStart> fits;
    // Whether `start` fits the delay field; and in step, when it does.
    const auto inStep = [&](const SecondStart& start, bool& fitting) {
        const std::int64_t leadInFrames = rule.cut.frame - start.leadIn;
        const std::int64_t playedFrame = start.silent + leadInFrames;
        const std::int64_t skipped = playedFrame * rule.samplesPerFrame + rule.cut.intoFrame - mpeg::DecoderDelay;
        fitting = skipped >= 0 && skipped <= xing::MaxGap;
        const std::int64_t leadInGranules = leadInFrames * granules;
        const bool leadInEnough = start.leadIn == 0 || leadInGranules >= LeadInGranules
            || (leadInGranules > 0 && rule.cut.intoFrame >= layer3::SynthesisHistory);
        if (!fitting || !leadInEnough)
            return false;
        const std::int64_t step = granulesDecodedBefore(playedFrame, playedFrame, granules);
        return (step - wholeStep) % rule.cycleGranules == 0;
    };
    for (const std::int64_t wanted : leadIns) {
        SecondStart start;
        start.leadIn = std::max<std::int64_t>(0, rule.cut.frame - wanted);
        // Silent frames past the few that mpg123 decodes before the cut's
        // frame change nothing of the step.
        for (std::int64_t silent = start.leadIn == 0 ? 0 : 1; silent <= layer3::DecoderPreFrames + 1; ++silent) {
            start.silent = silent;
            bool fitting = false;
            if (inStep(start, fitting))
                return start;
            if (fitting && !fits)
                fits = start;
        }
    }
    if (rule.mayRewrite) {
        for (const std::int64_t wanted : leadIns) {
            SecondStart start{.silent = 0, .leadIn = rule.cut.frame - wanted, .rewritten = true};
            bool fitting = false;
            if (start.leadIn > 0 && inStep(start, fitting))
                return start;
        }
    }
    return fits;
}

}  // namespace

std::int64_t decoderCycleGranules(const FrameHeader& header)
{
    return header.channels() == 1 ? layer3::MonoDecoderCycleGranules : layer3::StereoDecoderCycleGranules;
}

std::int64_t decoderCycleFrames(const FrameHeader& header)
{
    const std::int64_t granules = header.samplesPerFrame() / layer3::GranuleSamples;
    return std::max<std::int64_t>(1, decoderCycleGranules(header) / granules);
}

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
    const std::int64_t cycle = decoderCycleFrames(stream.first);
    // The cut as an index of the decoder's output.
    const std::int64_t output = cut + timeline.skipped;
    const std::int64_t cutFrame = output / samplesPerFrame;
    const std::int64_t intoFrame = output % samplesPerFrame;
    const std::int64_t firstFrames = cutFrame + (intoFrame > 0 ? 1 : 0);
    SecondStartRule rule{.cut = {cutFrame, intoFrame},
                         .samplesPerFrame = samplesPerFrame,
                         .wholePlayedFrame = timeline.skipped / samplesPerFrame,
                         .cycleGranules = decoderCycleGranules(stream.first),
                         .mayRewrite = true};
    // Frames around the cut's frame: the lead-in, and the reservoir before it.
    const std::int64_t windowStart = std::max<std::int64_t>(0, cutFrame - LongestLeadIn - ReservoirFrames);
    const std::int64_t windowEnd = std::max(std::max(firstFrames, MinimumFrames) + 2, cutFrame + ReservoirFrames);
    std::optional<FrameRun> run = audioFrameRun(file, stream, windowStart, windowEnd - windowStart, buffer);
    if (!run)
        return std::nullopt;
    const auto at = [&](std::int64_t index) -> std::int64_t {
        const auto i = static_cast<std::size_t>(index - windowStart);
        return i < run->frames.size() ? run->frames[i].offset : run->end;
    };

    std::optional<SecondStart> second = secondStart(rule);
    if (!second)
        return std::nullopt;
    const auto indexIn = [&](std::int64_t frame) { return static_cast<std::size_t>(frame - windowStart); };
    if (indexIn(second->leadIn) >= run->frames.size())
        return std::nullopt;
    std::vector<std::byte> rewritten;
    if (second->rewritten) {
        const StreamFrame& first = run->frames[indexIn(second->leadIn)];
        rewritten = selfContainedFrame(first.bytes, first.header, reservoirBefore(run->frames, indexIn(second->leadIn)));
        if (rewritten.empty()) {
            rule.mayRewrite = false;
            second = secondStart(rule);
            if (!second || indexIn(second->leadIn) >= run->frames.size())
                return std::nullopt;
        }
    }
    const std::int64_t leadIn = second->leadIn;
    const std::size_t leadInIndex = indexIn(leadIn);
    const StreamFrame& model = run->frames[leadInIndex];

    const std::vector<std::byte> header = gaplessHeaderFrame(file, stream, model.bytes);
    const std::vector<std::byte> silence = silentFrame(model.bytes, {});
    const std::vector<std::byte> carrier = silentFrame(model.bytes, reservoirBefore(run->frames, leadInIndex));
    if (header.empty() || carrier.empty() || silence.empty())
        return std::nullopt;

    GaplessPart& first = plan.parts[0];
    first.head = header;
    first.delay = stream.delay();
    if (!statesGaps(stream)) {
        // The 12-bit delay field cannot be negative: silent frames in front,
        // a whole cycle of them, let it skip no more than the stream's own
        // samples.
        first.head = concat(header, repeated(silence, cycle));
        first.delay = static_cast<int>(cycle * samplesPerFrame) - mpeg::DecoderDelay;
    }
    // Decoders take a stream of a single audio frame for no stream at all:
    // such a part 1 gets the next frame too, and the padding to drop it.
    const std::int64_t firstTaken = std::min(std::max(firstFrames, MinimumFrames), stream.audioFrames);
    first.from = stream.audioStart;
    first.count = at(firstTaken) - stream.audioStart;
    first.padding = static_cast<int>(firstTaken * samplesPerFrame - output) + mpeg::DecoderDelay;

    GaplessPart& rest = plan.parts[1];
    rest.head = header;
    if (second->silent > 0)
        rest.head = concat(concat(header, repeated(silence, second->silent - 1)), carrier);
    rest.from = at(leadIn);
    if (!rewritten.empty()) {
        rest.head = concat(header, rewritten);
        rest.from = at(leadIn + 1);
    }
    rest.count = stream.end - rest.from;
    rest.delay = static_cast<int>((second->silent + cutFrame - leadIn) * samplesPerFrame + intoFrame)
        - mpeg::DecoderDelay;
    // A stream without gaps plays to its end: a padding of the decoder's
    // own delay says so.
    rest.padding = statesGaps(stream) ? stream.padding() : mpeg::DecoderDelay;
    return plan;
}

}  // namespace kelbrin
