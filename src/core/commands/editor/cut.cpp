// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/cut.h"

#include "texts/messages.h"
#include "commands/editor/carriedtags.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/cutposition.h"
#include "commands/editor/filepair.h"
#include "commands/editor/gaplesscut.h"
#include "commands/editor/gaplesstimeline.h"
#include "commands/editor/lengthtext.h"
#include "commands/editor/streamoutput.h"
#include "formats/mpeg/frametally.h"
#include "files/outputpair.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace kelbrin {

namespace {

constexpr auto HeaderSize = static_cast<std::int64_t>(wave::HeaderSize);

// One output of the cut: the `lead` bytes of the input (a tag), `head`, then
// `count` bytes of the input from `from`, then the `tail` bytes of the input.
struct PartPlan {
    ByteRange lead;
    std::vector<std::byte> head;
    std::int64_t from = 0;
    std::int64_t count = 0;
    ByteRange tail;
    GapsChange gaps;
    // Audio frames of the part, where the frames were counted.
    std::optional<std::int64_t> frames;
    // The head is a made-up frame start over bytes from inside a frame, so
    // whatever follows it is audio, never an Info header to bring up to date.
    bool startsInsideFrame = false;
    RateMarker marker = RateMarker::FollowsFrames;

    std::int64_t size() const { return lead.count + static_cast<std::int64_t>(head.size()) + count + tail.count; }
};

struct CutPlan {
    EditOutcome refusal;
    PartPlan parts[2];
};

void carryTags(CutPlan& plan, const CarriedTags& tags)
{
    for (PartPlan& part : plan.parts) {
        part.lead = tags.id3v2;
        part.tail = tags.id3v1;
    }
}

EditOutcome outsideFirstFile(std::int64_t lengthMilliseconds)
{
    const std::string length = trimmedLengthText(lengthMilliseconds);
    EditOutcome outcome = failed(messages::cutOutsideFirstFile(length));
    outcome.pairRefusal = EditOutcome::PairRefusal::CutOutsideFirstFile;
    outcome.arguments = {length};
    return outcome;
}

// The standard stream is cut at its constant byte rate; the second part
// starts with a frame start of its own, so that it loads as a standard
// stream and Join can drop those six bytes again.
CutPlan planByteCut(const LoadedStream& input, const StreamExtent& extent, const CutPosition& position,
                   bool wrapped)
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
    PartPlan& first = plan.parts[0];
    first.from = input.dataOffset;
    first.count = std::min(cutByteCount(position), available);
    // Part 1 ends where the audio goes on, so a decoder plays all but the
    // samples it holds back.
    first.gaps = {std::nullopt, mpeg::DecoderDelay};
    first.marker = RateMarker::Kept;
    PartPlan& second = plan.parts[1];
    second.head.assign(StandardFrameStart.begin(), StandardFrameStart.end());
    second.from = input.dataOffset + first.count;
    second.count = available - first.count;
    second.startsInsideFrame = true;
    if (!wrapped) {
        // MP3 parts both carry File 1's tags; part 2 ends with the stream.
        second.count -= extent.tagSize;
        carryTags(plan, carriedTags(input, extent));
    }
    return plan;
}

// Any stream cut gaplessly, on the timeline a gapless player plays; both
// parts carry File 1's tags.
std::optional<CutPlan> planGapless(LoadedStream& input, const StreamExtent& extent, const CutPosition& position,
                                   std::span<std::byte> buffer)
{
    CutPlan plan;
    StreamProbe probe = walkedFrames(input, extent);
    if (probe.kind == StreamProbe::Kind::ReadError)
        return std::nullopt;
    if (probe.kind != StreamProbe::Kind::Layer3) {
        plan.refusal = failed(messages::notLayer3Mp3(input.name, probe.found));
        return plan;
    }
    const MpegStream& stream = probe.stream;
    const std::optional<GaplessCutPlan> gapless =
        planGaplessCut(input.file, stream, cutMillisecondCount(position), buffer);
    if (!gapless)
        return std::nullopt;
    if (gapless->outside) {
        plan.refusal = outsideFirstFile(gaplessTimeline(stream).milliseconds(stream.first.sampleRate));
        return plan;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const GaplessPart& part = gapless->parts[i];
        plan.parts[i].head = part.head;
        plan.parts[i].from = part.from;
        plan.parts[i].count = part.count;
        plan.parts[i].gaps = {part.delay, part.padding};
    }
    carryTags(plan, carriedTags(input, extent));
    return plan;
}

EditOutcome writePart(LoadedStream& input, const PartPlan& part, bool wrapped, OutputFile& file,
                      const EditOutput& output, std::span<std::byte> buffer, CopyMeter& meter, FrameTally* tally)
{
    std::vector<std::byte> head;
    if (wrapped)
        head.assign(WaveHeaderTemplate.begin(), WaveHeaderTemplate.end());
    head.insert(head.end(), part.head.begin(), part.head.end());
    if (!file.isOpen())
        return failed(cannotWriteNow(output.name));
    if (EditOutcome copied = copyRange(input, part.lead, file.file(), output, buffer, meter); !copied.succeeded())
        return copied;
    if (!input.file.seek(part.from))
        return failed(messages::cannotBeOpened(input.name));
    if (EditOutcome copied =
            copyOutcome(copyAfter(head, input.file, file.file(), part.count, buffer, meter, tally).result, input.name,
                        output);
        !copied.succeeded())
        return copied;
    return copyRange(input, part.tail, file.file(), output, buffer, meter);
}

// Brings a written part's headers up to date with what it holds.
bool finishPart(File& file, const PartPlan& part, bool wrapped, bool standard, std::span<std::byte> buffer,
                const FrameTally* tally)
{
    if (part.startsInsideFrame)
        return !wrapped || UpdateWaveHeader(file);
    return wrapped ? finishStreamOutput(file, standard, part.gaps, buffer, part.frames)
                   : finishMp3Output(file, part.lead.count, part.gaps, buffer, part.marker, tally);
}

}  // namespace

bool cutsGapless(const FilePair& pair, EditStyle style)
{
    const LoadedStream* input = pair.file(0);
    return style.gapless || (input && !input->isStandard());
}

std::array<std::string_view, 2> cutEndings(const FilePair& pair, EditStyle style)
{
    if (cutsGapless(pair, style) || style.plainMp3)
        return {FirstMp3PartEnding, SecondMp3PartEnding};
    return {FirstPartEnding, SecondPartEnding};
}

EditOutcome runCut(FilePair& pair, const std::string& baseName, std::string_view cutText, CopyBuffer& buffer,
                   Progress* progress, EditReach reach, EditStyle style)
{
    const std::optional<CutPosition> position = parseCutPosition(cutText);
    if (!position)
        return failed(std::string(messages::InsertCutPosition));
    if (baseName.empty())
        return failed(std::string(messages::InsertOutputName));
    LoadedStream* input = pair.file(0);
    if (!input)
        return failed(messages::cannotBeOpened({}));

    const bool gapless = cutsGapless(pair, style);
    const bool wrapped = !gapless && !style.plainMp3;
    const std::array<std::string_view, 2> endings = cutEndings(pair, style);
    const EditOutput outputs[] = {editOutput(pair, baseName, endings[0]), editOutput(pair, baseName, endings[1])};
    for (const EditOutput& output : outputs)
        if (std::string refusal = refuseEditOutput(output, pair); !refusal.empty())
            return failed(std::move(refusal));

    // The cut counts from the data offset; a wave part 2 takes whatever lies
    // behind it, a trailing tag included.
    const StreamExtent extent = measureStream(input->file, input->dataOffset);
    if (!extent.readable)
        return failed(messages::cannotBeOpened(input->name));
    const std::optional<CutPlan> plan =
        gapless ? planGapless(*input, extent, *position, buffer) : planByteCut(*input, extent, *position, wrapped);
    if (!plan)
        return failed(messages::cannotBeOpened(input->name));
    if (!plan->refusal.succeeded())
        return plan->refusal;
    if (wrapped)
        for (std::size_t i = 0; i < 2; ++i)
            if (std::string refusal = refuseOversize(outputs[i], HeaderSize + plan->parts[i].size()); !refusal.empty())
                return failed(std::move(refusal));
    if (reach == EditReach::ChecksOnly)
        return {};

    CopyMeter meter = progress ? CopyMeter(*progress, plan->parts[0].size() + plan->parts[1].size()) : CopyMeter();
    // A plain MP3 part of whole frames starts with its header frame at the
    // file's start; a wave part, or one that starts inside a frame, is not counted.
    FrameTally tallies[] = {FrameTally(plan->parts[0].lead.count), FrameTally(plan->parts[1].lead.count)};
    const auto tallyOf = [&](std::size_t i) {
        return wrapped || plan->parts[i].startsInsideFrame ? nullptr : &tallies[i];
    };
    OutputFile firstFile(outputs[0].path);
    if (EditOutcome written =
            writePart(*input, plan->parts[0], wrapped, firstFile, outputs[0], buffer, meter, tallyOf(0));
        !written.succeeded())
        return written;
    OutputFile secondFile(outputs[1].path);
    if (EditOutcome written =
            writePart(*input, plan->parts[1], wrapped, secondFile, outputs[1], buffer, meter, tallyOf(1));
        !written.succeeded())
        return written;

    OutputFile* files[] = {&firstFile, &secondFile};
    for (std::size_t i = 0; i < 2; ++i)
        if (!finishPart(files[i]->file(), plan->parts[i], wrapped, input->isStandard(), buffer, tallyOf(i)))
            return failed(cannotWriteNow(outputs[i].name));
    // Half a cut is no cut: both parts take their places, or neither does.
    firstFile.keepClearOf(pair.loadedFiles());
    secondFile.keepClearOf(pair.loadedFiles());
    FailureReason reason;
    const auto cannotWrite = [&reason](std::string_view name) {
        return messages::withReason(messages::cannotWrite(name), reason);
    };
    const EditOutput& first = outputs[0];
    const EditOutput& second = outputs[1];
    switch (commitBoth(firstFile, secondFile, JournalCommand::Cut, &reason)) {
    case PairCommit::FirstFailed:
        return failed(firstFile.replacesKeptFile() ? messages::wouldOverwriteLoadedFile(first.name)
                                                   : cannotWrite(first.name));
    case PairCommit::SecondFailed:
        return failed(secondFile.replacesKeptFile() ? messages::wouldOverwriteLoadedFile(second.name)
                                                    : cannotWrite(second.name));
    case PairCommit::NotConfirmed:
        return notConfirmed({first.name, second.name}, reason);
    case PairCommit::FirstNotRestored:
        return failed(cannotWrite(second.name) + "\n" + messages::notPutBack(first.name));
    case PairCommit::Done:
        break;
    }
    return {};
}

}  // namespace kelbrin
