// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/join.h"

#include "texts/messages.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/carriedtags.h"
#include "commands/editor/filepair.h"
#include "commands/editor/gaplesscut.h"
#include "commands/editor/gaplessjoin.h"
#include "commands/editor/gaplesstimeline.h"
#include "commands/editor/streamoutput.h"
#include "formats/mpeg/frametally.h"
#include "formats/mpeg/reservoir.h"

#include <algorithm>
#include <optional>
#include <span>

namespace kelbrin {

namespace {

// Every admitted stream begins with the standard frame start; File 2's is
// left out, since the second part of a cut carries an added one.
constexpr auto SkippedFrameStart = static_cast<std::int64_t>(StandardFrameStartSize);
// How far File 2 reaches back over the end of File 1 with Adjust.
constexpr std::int64_t AdjustOverlap = 190;

// One input's share of the output.
struct Piece {
    LoadedStream* file = nullptr;
    std::int64_t from = 0;
    std::int64_t count = 0;
};

std::vector<std::byte> concat(std::vector<std::byte> a, const std::vector<std::byte>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes from the data offset up to a trailing tag.
std::string measure(LoadedStream& file, StreamExtent& extent)
{
    extent = measureStream(file.file, file.dataOffset);
    return extent.readable ? std::string() : messages::cannotBeOpened(file.name);
}

// Standard streams join byte for byte: File 1 without its tag, found by the
// file-wide rule alone, then File 2 behind its frame start, its tag included
// in a wave output; an MP3 output ends with File 1's tags instead.
std::string planByteJoin(Piece& first, Piece& second, GapsChange& gaps, bool wrapped, CarriedTags& tags)
{
    StreamExtent extent;
    if (first.file) {
        if (std::string refusal = measure(*first.file, extent); !refusal.empty())
            return refusal;
        first.from = first.file->dataOffset;
        first.count = extent.dataBytes(first.from);
        if (!wrapped)
            tags = carriedTags(*first.file, extent);
    }
    gaps.padding = 0;
    if (second.file) {
        if (std::string refusal = measure(*second.file, extent); !refusal.empty())
            return refusal;
        second.from = second.file->dataOffset + SkippedFrameStart;
        second.count = std::max<std::int64_t>(0, extent.length - (wrapped ? 0 : extent.tagSize) - second.from);
        gaps.padding = gapsOf(second.file->file, second.file->dataOffset, extent.length - extent.tagSize).padding;
    }
    return {};
}

// Gapless, frame by frame: a header frame that states File 1's delay
// (File 1's own, or a new one with a silent frame, since the delay field
// cannot skip less than the decoder's own delay), File 1's audio frames,
// then File 2's, under File 2's padding.
EditOutcome planGaplessJoin(Piece& first, Piece& second, std::vector<std::byte>& head, GapsChange& gaps,
                            CarriedTags& tags, std::span<std::byte> buffer)
{
    std::optional<MpegStream> streams[2];
    Piece* pieces[] = {&first, &second};
    for (std::size_t i = 0; i < 2; ++i) {
        LoadedStream* file = pieces[i]->file;
        if (!file)
            continue;
        StreamExtent extent;
        if (std::string refusal = measure(*file, extent); !refusal.empty())
            return failed(std::move(refusal));
        if (i == 0)
            tags = carriedTags(*file, extent);
        StreamProbe probe = walkedFrames(*file, extent);
        if (probe.kind == StreamProbe::Kind::ReadError)
            return failed(messages::cannotBeOpened(file->name));
        if (probe.kind != StreamProbe::Kind::Layer3)
            return failed(messages::notLayer3Mp3(file->name, probe.found));
        streams[i] = std::move(probe.stream);
    }
    if (streams[0] && streams[1] && !streams[0]->first.sameStreamAs(streams[1]->first)) {
        const std::string formats[] = {streams[0]->first.formatText(), streams[1]->first.formatText()};
        EditOutcome refusal = failed(messages::notSameFormat(formats[0], formats[1]));
        refusal.pairRefusal = EditOutcome::PairRefusal::NotSameFormat;
        refusal.arguments = {formats[0], formats[1]};
        return refusal;
    }
    const MpegStream* opening = streams[0] ? &*streams[0] : streams[1] ? &*streams[1] : nullptr;
    if (!opening)
        return {};
    LoadedStream* openingFile = streams[0] ? first.file : second.file;
    const std::vector<std::byte> model = firstFrameBytes(openingFile->file, opening->audioStart, opening->end);
    head = gaplessHeaderFrame(openingFile->file, *opening, model);
    if (model.empty() || head.empty())
        return failed(messages::cannotBeOpened(openingFile->name));
    const int samplesPerFrame = opening->first.samplesPerFrame();
    gaps.delay = samplesPerFrame - mpeg::DecoderDelay;
    gaps.padding = 0;
    if (statesGaps(*opening))
        gaps.delay = opening->delay();
    else
        head = concat(head, silentFrame(model, {}));
    if (streams[0]) {
        first.from = streams[0]->audioStart;
        first.count = streams[0]->end - first.from;
    }
    if (streams[1]) {
        std::optional<std::int64_t> from = streams[1]->audioStart;
        if (streams[0])
            from = secondStreamFrom(first.file->file, *streams[0], second.file->file, *streams[1], buffer);
        if (!from)
            return failed(messages::cannotBeOpened(second.file->name));
        second.from = *from;
        second.count = streams[1]->end - second.from;
        gaps.padding = statesGaps(*streams[1]) ? streams[1]->padding() : mpeg::DecoderDelay;
    }
    return {};
}

}  // namespace

bool joinsGapless(const FilePair& pair, EditStyle style) { return style.gapless || !pair.isStandardOnly(); }

std::string_view joinedEnding(const FilePair& pair, EditStyle style)
{
    return joinsGapless(pair, style) || style.plainMp3 ? Mp3Ending : JoinedEnding;
}

EditOutcome runJoin(FilePair& pair, const std::string& baseName, bool adjust, CopyBuffer& buffer, Progress* progress,
                    EditReach reach, EditStyle style)
{
    // An empty name would write a hidden ".wav".
    if (baseName.empty())
        return failed(std::string(messages::InsertOutputName));
    const EditOutput output = editOutput(pair, baseName, joinedEnding(pair, style));
    if (std::string refusal = refuseEditOutput(output, pair); !refusal.empty())
        return failed(std::move(refusal));

    LoadedStream* const inputs[] = {pair.file(0), pair.file(1)};
    const bool gapless = joinsGapless(pair, style);
    const bool wrapped = !gapless && !style.plainMp3;
    if (adjust && gapless)
        return failed(std::string(messages::AdjustNeedsStandardStreams));
    Piece first{inputs[0]};
    Piece second{inputs[1]};
    GapsChange gaps;
    std::vector<std::byte> head;
    CarriedTags tags;
    if (!gapless) {
        if (std::string refusal = planByteJoin(first, second, gaps, wrapped, tags); !refusal.empty())
            return failed(std::move(refusal));
    } else if (EditOutcome refusal = planGaplessJoin(first, second, head, gaps, tags, buffer); !refusal.succeeded()) {
        return refusal;
    }
    if (wrapped)
        head.insert(head.begin(), WaveHeaderTemplate.begin(), WaveHeaderTemplate.end());
    // Never back into the header: at most what File 1 contributed.
    const std::int64_t overlap = adjust ? std::min(AdjustOverlap, first.count) : 0;
    // The stream begins behind File 1's ID3v2 tag, where an MP3 output has one.
    const std::int64_t streamStart = tags.id3v2.count;
    const auto headSize = streamStart + static_cast<std::int64_t>(head.size());
    const std::int64_t length =
        headSize + std::max(first.count, first.count - overlap + second.count) + tags.id3v1.count;
    if (wrapped)
        if (std::string refusal = refuseOversize(output, length); !refusal.empty())
            return failed(std::move(refusal));
    if (reach == EditReach::ChecksOnly)
        return {};

    CopyMeter meter = progress
        ? CopyMeter(*progress, tags.id3v2.count + first.count + second.count + tags.id3v1.count)
        : CopyMeter();
    OutputFile out(output.path);
    if (!out.isOpen())
        return failed(cannotWriteNow(output.name));
    if (first.file)
        if (EditOutcome copied = copyRange(*first.file, tags.id3v2, out.file(), output, buffer, meter);
            !copied.succeeded())
            return copied;
    // The head goes out with the first piece's first block. A plain MP3
    // output starts with its header frame; a wave output's header is not
    // a frame, so its tally gives up at once and the finish walks instead,
    // as it does after Adjust has written over File 1's last bytes.
    FrameTally tally(streamStart);
    FrameTally* const counted = overlap > 0 ? nullptr : &tally;
    std::span<const std::byte> pending = head;
    for (Piece* piece : {&first, &second}) {
        if (!piece->file)
            continue;
        if (piece == &second && overlap > 0) {
            // File 1's bytes beyond what File 2 supplies stay behind it.
            const std::int64_t end = out.file().size();
            if (end < 0 || !out.file().seek(std::max(headSize, end - overlap)))
                return failed(cannotWriteNow(output.name));
        }
        if (!piece->file->file.seek(piece->from))
            return failed(messages::cannotBeOpened(piece->file->name));
        if (EditOutcome copied = copyOutcome(
                copyAfter(pending, piece->file->file, out.file(), piece->count, buffer, meter, counted).result,
                piece->file->name, output);
            !copied.succeeded())
            return copied;
        pending = {};
    }
    if (!pending.empty()) {
        if (!out.file().write(pending.data(), pending.size()))
            return failed(cannotWriteNow(output.name));
        if (counted)
            counted->written(pending);
    }
    if (first.file && tags.id3v1.count > 0) {
        // Behind what Adjust may have left of File 1's end.
        const std::int64_t end = out.file().size();
        if (end < 0 || !out.file().seek(end))
            return failed(cannotWriteNow(output.name));
        if (EditOutcome copied = copyRange(*first.file, tags.id3v1, out.file(), output, buffer, meter);
            !copied.succeeded())
            return copied;
    }
    out.keepClearOf(pair.loadedFiles());
    const bool finished = wrapped ? finishStreamOutput(out.file(), true, gaps, buffer)
                                  : finishMp3Output(out.file(), streamStart, gaps, buffer,
                                                    gapless ? RateMarker::FollowsFrames : RateMarker::Kept, counted);
    if (!finished)
        return failed(cannotWriteNow(output.name));
    const Commit committed = out.commit();
    if (committed.notConfirmedOnDisk())
        return notConfirmed({output.name}, committed.reason);
    if (!committed)
        return failed(out.replacesKeptFile()
                          ? messages::wouldOverwriteLoadedFile(output.name)
                          : messages::withReason(messages::cannotWrite(output.name), committed.reason));
    return {};
}

}  // namespace kelbrin
