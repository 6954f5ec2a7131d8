#include "commands/editor/cut.h"

#include "texts/messages.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/cutposition.h"
#include "commands/editor/filepair.h"
#include "commands/editor/lengthtext.h"
#include "commands/editor/streamoutput.h"
#include "files/outputpair.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace kelbrin {

namespace {

constexpr auto HeaderSize = static_cast<std::int64_t>(wave::HeaderSize);

// Where the two parts come from: part 1 is `firstCount` bytes from the data
// offset, part 2 is `secondHead` and the input from `secondFrom` to its end.
struct CutPlan {
    std::string refusal;
    std::int64_t firstCount = 0;
    std::vector<std::byte> secondHead;
    std::int64_t secondFrom = 0;
    std::int64_t secondCount = 0;
    // Audio frames of each part, where the frames were counted.
    std::optional<std::int64_t> firstFrames;
    std::optional<std::int64_t> secondFrames;
};

std::string outsideFirstFile(std::int64_t lengthMilliseconds)
{
    return messages::cutOutsideFirstFile(trimmedLengthText(lengthMilliseconds));
}

// The standard stream is cut at its constant byte rate; the second part
// starts with a frame start of its own, so that it loads as a standard
// stream and Join can drop those six bytes again.
std::optional<CutPlan> planByteCut(const LoadedStream& input, const StreamExtent& extent, const CutPosition& position)
{
    CutPlan plan;
    // A cut at the very start or at or past the end would give a part without
    // audio: the position must fall inside the length that the editor shows.
    const std::int64_t lengthMilliseconds = extent.dataBytes(input.dataOffset) / StandardBytesPerMillisecond;
    const std::int64_t cutMilliseconds = cutByteCount(position) / StandardBytesPerMillisecond;
    if (cutMilliseconds <= 0 || cutMilliseconds >= lengthMilliseconds) {
        plan.refusal = outsideFirstFile(lengthMilliseconds);
        return plan;
    }
    const std::int64_t available = std::max<std::int64_t>(0, extent.length - input.dataOffset);
    plan.firstCount = std::min(cutByteCount(position), available);
    plan.secondHead.assign(StandardFrameStart.begin(), StandardFrameStart.end());
    plan.secondFrom = input.dataOffset + plan.firstCount;
    plan.secondCount = available - plan.firstCount;
    return plan;
}

// Any other stream is cut at the frame boundary nearest the position, on
// the timeline the editor shows (behind the encoder's delay). Part 2 gets a
// copy of the Info header, if there is one, to carry its own figures.
std::optional<CutPlan> planFrameCut(LoadedStream& input, const StreamExtent& extent, const CutPosition& position,
                                    std::span<std::byte> buffer)
{
    const MpegStream& stream = *input.frames;
    CutPlan plan;
    const std::int64_t cutMilliseconds = cutMillisecondCount(position);
    if (cutMilliseconds <= 0 || cutMilliseconds >= input.milliseconds || stream.audioFrames < 2) {
        plan.refusal = outsideFirstFile(input.milliseconds);
        return plan;
    }
    const std::int64_t samplesPerFrame = stream.first.samplesPerFrame();
    const std::int64_t target = cutMilliseconds * stream.first.sampleRate / MillisecondsPerSecond + stream.delay();
    const std::int64_t frame = std::clamp<std::int64_t>((target + samplesPerFrame / 2) / samplesPerFrame, 1,
                                                        stream.audioFrames - 1);
    const std::int64_t boundary = audioFrameOffset(input.file, stream, frame, buffer);
    if (boundary < 0)
        return std::nullopt;
    plan.firstCount = boundary - input.dataOffset;
    if (stream.hasInfoHeader())
        plan.secondHead = firstFrameBytes(input.file, stream.start, stream.end);
    plan.secondFrom = boundary;
    plan.secondCount = std::max<std::int64_t>(0, extent.length - boundary);
    plan.firstFrames = frame;
    plan.secondFrames = stream.audioFrames - frame;
    return plan;
}

}  // namespace

EditOutcome runCut(FilePair& pair, const std::string& baseName, std::string_view cutText, CopyBuffer& buffer,
                   Progress* progress, EditReach reach)
{
    const std::optional<CutPosition> position = parseCutPosition(cutText);
    if (!position)
        return failed(std::string(messages::InsertCutPosition));
    if (baseName.empty())
        return failed(std::string(messages::InsertOutputName));
    LoadedStream* input = pair.file(0);
    if (!input)
        return failed(messages::cannotBeOpened({}));

    const EditOutput first = editOutput(pair, baseName, FirstPartEnding);
    const EditOutput second = editOutput(pair, baseName, SecondPartEnding);
    for (const EditOutput* output : {&first, &second})
        if (std::string refusal = refuseEditOutput(*output, pair); !refusal.empty())
            return failed(std::move(refusal));

    // The cut counts from the data offset and takes whatever lies behind it,
    // a trailing tag included.
    const StreamExtent extent = measureStream(input->file, input->dataOffset);
    if (!extent.readable)
        return failed(messages::cannotBeOpened(input->name));
    const std::optional<CutPlan> plan = input->isStandard() ? planByteCut(*input, extent, *position)
                                                            : planFrameCut(*input, extent, *position, buffer);
    if (!plan)
        return failed(messages::cannotBeOpened(input->name));
    if (!plan->refusal.empty())
        return failed(plan->refusal);
    if (std::string refusal = refuseOversize(first, HeaderSize + plan->firstCount); !refusal.empty())
        return failed(std::move(refusal));
    const auto secondHeadSize = static_cast<std::int64_t>(plan->secondHead.size());
    if (std::string refusal = refuseOversize(second, HeaderSize + secondHeadSize + plan->secondCount); !refusal.empty())
        return failed(std::move(refusal));
    if (reach == EditReach::ChecksOnly)
        return {};

    CopyMeter meter = progress ? CopyMeter(*progress, plan->firstCount + plan->secondCount) : CopyMeter();
    OutputFile firstFile(first.path);
    if (!firstFile.isOpen())
        return failed(cannotWriteNow(first.name));
    if (!input->file.seek(input->dataOffset))
        return failed(messages::cannotBeOpened(input->name));
    if (EditOutcome copied = copyOutcome(
            copyAfter(WaveHeaderTemplate, input->file, firstFile.file(), plan->firstCount, buffer, meter).result,
            input->name, first);
        !copied.succeeded())
        return copied;

    std::vector<std::byte> secondHead(WaveHeaderTemplate.begin(), WaveHeaderTemplate.end());
    secondHead.insert(secondHead.end(), plan->secondHead.begin(), plan->secondHead.end());
    OutputFile secondFile(second.path);
    if (!secondFile.isOpen())
        return failed(cannotWriteNow(second.name));
    if (!input->file.seek(plan->secondFrom))
        return failed(messages::cannotBeOpened(input->name));
    if (EditOutcome copied = copyOutcome(
            copyAfter(secondHead, input->file, secondFile.file(), ToTheEnd, buffer, meter).result, input->name,
            second);
        !copied.succeeded())
        return copied;

    // Part 1 ends where the audio goes on, so a decoder plays all but the
    // samples it holds back; part 2 starts on its first frame with no
    // encoder delay.
    if (!finishStreamOutput(firstFile.file(), input->isStandard(), {std::nullopt, mpeg::DecoderDelay}, buffer,
                            plan->firstFrames))
        return failed(cannotWriteNow(first.name));
    if (!finishStreamOutput(secondFile.file(), input->isStandard(), {0, std::nullopt}, buffer, plan->secondFrames))
        return failed(cannotWriteNow(second.name));
    // Half a cut is no cut: both parts take their places, or neither does.
    firstFile.keepClearOf(pair.loadedFiles());
    secondFile.keepClearOf(pair.loadedFiles());
    std::string reason;
    const auto cannotWrite = [&reason](std::string_view name) {
        return messages::withReason(messages::cannotWrite(name), reason);
    };
    switch (commitBoth(firstFile, secondFile, &reason)) {
    case PairCommit::FirstFailed:
        return failed(firstFile.replacesKeptFile() ? messages::wouldOverwriteLoadedFile(first.name)
                                                   : cannotWrite(first.name));
    case PairCommit::SecondFailed:
        return failed(secondFile.replacesKeptFile() ? messages::wouldOverwriteLoadedFile(second.name)
                                                    : cannotWrite(second.name));
    case PairCommit::NotFlushed:
        return failed(cannotWrite(first.name) + "\n" + cannotWrite(second.name));
    case PairCommit::FirstNotRestored:
        return failed(cannotWrite(second.name) + "\n" + messages::notPutBack(first.name));
    case PairCommit::Done:
        break;
    }
    return {};
}

}  // namespace kelbrin
