#include "commands/editor/join.h"

#include "texts/messages.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/filepair.h"
#include "commands/editor/streamoutput.h"

#include <algorithm>
#include <optional>
#include <span>

namespace kelbrin {

namespace {

constexpr auto HeaderSize = static_cast<std::int64_t>(wave::HeaderSize);
// Every admitted stream begins with the standard frame start; File 2's is
// left out, since the second part of a cut carries an added one.
constexpr auto SkippedFrameStart = static_cast<std::int64_t>(StandardFrameStartSize);
// How far File 2 reaches back over the end of File 1 with Adjust.
constexpr std::int64_t AdjustOverlap = 190;

// A stream taken whole, whose frames the output's walk counts.
constexpr std::int64_t UncountedFrames = -1;

// One input's share of the output.
struct Piece {
    LoadedStream* file = nullptr;
    std::int64_t from = 0;
    std::int64_t count = 0;
};

// Bytes from the data offset up to a trailing tag.
std::string measure(LoadedStream& file, StreamExtent& extent)
{
    extent = measureStream(file.file, file.dataOffset);
    return extent.readable ? std::string() : messages::cannotBeOpened(file.name);
}

// Standard streams join byte for byte: File 1 without its tag, found by the
// file-wide rule alone, then File 2 behind its frame start, its tag included.
std::string planByteJoin(Piece& first, Piece& second, GapsChange& gaps)
{
    StreamExtent extent;
    if (first.file) {
        if (std::string refusal = measure(*first.file, extent); !refusal.empty())
            return refusal;
        first.from = first.file->dataOffset;
        first.count = extent.dataBytes(first.from);
    }
    gaps.padding = 0;
    if (second.file) {
        if (std::string refusal = measure(*second.file, extent); !refusal.empty())
            return refusal;
        second.from = second.file->dataOffset + SkippedFrameStart;
        second.count = std::max<std::int64_t>(0, extent.length - second.from);
        gaps.padding = gapsOf(second.file->file, second.file->dataOffset, extent.length - extent.tagSize).padding;
    }
    return {};
}

// The frames of a file of the pair: walked when it was loaded, or now for a
// standard stream that joins another kind.
std::optional<MpegStream> framesOf(LoadedStream& file, const StreamExtent& extent)
{
    if (file.frames)
        return file.frames;
    const std::int64_t end = extent.length - extent.tagSize;
    const StreamProbe probe = probeStream(file.file, file.dataOffset, end);
    if (probe.kind == StreamProbe::Kind::Layer3)
        return probe.stream;
    if (probe.kind == StreamProbe::Kind::ReadError)
        return std::nullopt;
    // A standard stream whose frames do not follow each other (a part of a
    // byte cut) goes in whole, as its constant rate measured it.
    MpegStream whole;
    whole.first = *parseFrameHeader(StandardFrameStart);
    whole.start = whole.audioStart = file.dataOffset;
    whole.end = std::max(file.dataOffset, end);
    whole.audioFrames = UncountedFrames;
    return whole;
}

// Other streams join frame by frame: File 1's frames with its header frame,
// then File 2's audio frames, without its header frame and its tags. The
// header states File 1's delay and File 2's padding.
std::string planFrameJoin(Piece& first, Piece& second, GapsChange& gaps, std::optional<std::int64_t>& audioFrames)
{
    std::optional<MpegStream> streams[2];
    Piece* pieces[] = {&first, &second};
    for (std::size_t i = 0; i < 2; ++i) {
        LoadedStream* file = pieces[i]->file;
        if (!file)
            continue;
        StreamExtent extent;
        if (std::string refusal = measure(*file, extent); !refusal.empty())
            return refusal;
        streams[i] = framesOf(*file, extent);
        if (!streams[i])
            return messages::cannotBeOpened(file->name);
    }
    if (streams[0] && streams[1] && !streams[0]->first.sameStreamAs(streams[1]->first))
        return messages::notSameFormat(streams[0]->first.formatText(), streams[1]->first.formatText());
    if (streams[0]) {
        first.from = streams[0]->start;
        first.count = streams[0]->end - streams[0]->start;
    }
    if (streams[1]) {
        second.from = streams[1]->audioStart;
        second.count = streams[1]->end - streams[1]->audioStart;
        gaps.padding = streams[1]->padding();
    }
    const bool counted = std::none_of(std::begin(streams), std::end(streams), [](const std::optional<MpegStream>& stream) {
        return stream && stream->audioFrames == UncountedFrames;
    });
    if (counted)
        audioFrames = (streams[0] ? streams[0]->audioFrames : 0) + (streams[1] ? streams[1]->audioFrames : 0);
    return {};
}

}  // namespace

EditOutcome runJoin(FilePair& pair, const std::string& baseName, bool adjust, CopyBuffer& buffer, Progress* progress,
                    EditReach reach)
{
    // An empty name would write a hidden ".wav".
    if (baseName.empty())
        return failed(std::string(messages::InsertOutputName));
    const EditOutput output = editOutput(pair, baseName, JoinedEnding);
    if (std::string refusal = refuseEditOutput(output, pair); !refusal.empty())
        return failed(std::move(refusal));

    LoadedStream* const inputs[] = {pair.file(0), pair.file(1)};
    const bool standard = std::all_of(std::begin(inputs), std::end(inputs),
                                      [](const LoadedStream* file) { return !file || file->isStandard(); });
    if (adjust && !standard)
        return failed(std::string(messages::AdjustNeedsStandardStreams));
    Piece first{inputs[0]};
    Piece second{inputs[1]};
    GapsChange gaps;
    std::optional<std::int64_t> audioFrames;
    if (standard) {
        if (std::string refusal = planByteJoin(first, second, gaps); !refusal.empty())
            return failed(std::move(refusal));
    } else if (std::string refusal = planFrameJoin(first, second, gaps, audioFrames); !refusal.empty()) {
        return failed(std::move(refusal));
    }
    // Never back into the header: at most what File 1 contributed.
    const std::int64_t overlap = adjust ? std::min(AdjustOverlap, first.count) : 0;
    const std::int64_t length = HeaderSize + std::max(first.count, first.count - overlap + second.count);
    if (std::string refusal = refuseOversize(output, length); !refusal.empty())
        return failed(std::move(refusal));
    if (reach == EditReach::ChecksOnly)
        return {};

    CopyMeter meter = progress ? CopyMeter(*progress, first.count + second.count) : CopyMeter();
    OutputFile out(output.path);
    if (!out.isOpen())
        return failed(cannotWriteNow(output.name));
    // The header goes out with the first piece's first block.
    std::span<const std::byte> head = WaveHeaderTemplate;
    for (Piece* piece : {&first, &second}) {
        if (!piece->file)
            continue;
        if (piece == &second && overlap > 0) {
            // File 1's bytes beyond what File 2 supplies stay behind it.
            const std::int64_t end = out.file().size();
            if (end < 0 || !out.file().seek(std::max(HeaderSize, end - overlap)))
                return failed(cannotWriteNow(output.name));
        }
        if (!piece->file->file.seek(piece->from))
            return failed(messages::cannotBeOpened(piece->file->name));
        if (EditOutcome copied = copyOutcome(
                copyAfter(head, piece->file->file, out.file(), piece->count, buffer, meter).result, piece->file->name,
                output);
            !copied.succeeded())
            return copied;
        head = {};
    }
    if (!head.empty() && !out.file().write(head.data(), head.size()))
        return failed(cannotWriteNow(output.name));
    out.keepClearOf(pair.loadedFiles());
    if (!finishStreamOutput(out.file(), standard, gaps, buffer, audioFrames) || !out.commit())
        return failed(out.replacesKeptFile() ? messages::wouldOverwriteLoadedFile(output.name)
                                             : cannotWriteNow(output.name));
    return {};
}

}  // namespace kelbrin
