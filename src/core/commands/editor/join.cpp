#include "commands/editor/join.h"

#include "batch/interfaces.h"
#include "frontend/messages.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/filepair.h"

#include <algorithm>
#include <span>

namespace kelbrin {

namespace {

constexpr auto HeaderSize = static_cast<std::int64_t>(wave::HeaderSize);
// Every admitted stream begins with the standard frame start; File 2's is
// left out, since the second part of a cut carries an added one.
constexpr auto SkippedFrameStart = static_cast<std::int64_t>(StandardFrameStartSize);
// How far File 2 reaches back over the end of File 1 with Adjust.
constexpr std::int64_t AdjustOverlap = 190;

// One input's share of the output.
struct Piece {
    PairFile* file = nullptr;
    std::int64_t from = 0;
    std::int64_t count = 0;
};

}  // namespace

EditOutcome runJoin(FilePair& pair, const std::string& baseName, bool adjust, StatusLog& statusLog,
                    CopyBuffer& buffer, Progress* progress)
{
    // An empty name would write a hidden ".wav".
    if (baseName.empty())
        return failed(std::string(messages::InsertOutputName));
    const EditOutput output = editOutput(pair, baseName, JoinedEnding);
    if (std::string refusal = refuseEditOutput(output, pair); !refusal.empty())
        return failed(std::move(refusal));

    // File 1 without its tag, found by the file-wide rule alone.
    Piece first{pair.file(0)};
    if (first.file) {
        const StreamExtent extent = measureStream(first.file->file, first.file->dataOffset);
        if (!extent.readable)
            return failed(messages::cannotBeOpened(first.file->name));
        first.from = first.file->dataOffset;
        first.count = extent.dataBytes(first.from);
    }
    Piece second{pair.file(1)};
    if (second.file) {
        const StreamExtent extent = measureStream(second.file->file, second.file->dataOffset);
        if (!extent.readable)
            return failed(messages::cannotBeOpened(second.file->name));
        second.from = second.file->dataOffset + SkippedFrameStart;
        second.count = std::max<std::int64_t>(0, extent.length - second.from);
    }
    // Never back into the header: at most what File 1 contributed.
    const std::int64_t overlap = adjust ? std::min(AdjustOverlap, first.count) : 0;
    const std::int64_t length = HeaderSize + std::max(first.count, first.count - overlap + second.count);
    if (std::string refusal = refuseOversize(output, length); !refusal.empty())
        return failed(std::move(refusal));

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
    if (!UpdateWaveHeader(out.file()) || !out.commit())
        return failed(out.replacesKeptFile() ? messages::wouldOverwriteLoadedFile(output.name)
                                             : cannotWriteNow(output.name));
    if (adjust)
        statusLog.addLine(std::string(messages::JoinAdjusted));
    return {};
}

}  // namespace kelbrin
