#include "commands/editor/cut.h"

#include "frontend/messages.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/cutposition.h"
#include "commands/editor/filepair.h"
#include "commands/editor/lengthtext.h"
#include "files/outputpair.h"

#include <algorithm>
#include <array>

namespace kelbrin {

namespace {

constexpr auto HeaderSize = static_cast<std::int64_t>(wave::HeaderSize);
constexpr auto FrameStartSize = static_cast<std::int64_t>(StandardFrameStartSize);

}  // namespace

EditOutcome runCut(FilePair& pair, const std::string& baseName, std::string_view cutText, CopyBuffer& buffer,
                   Progress* progress)
{
    const std::optional<CutPosition> position = parseCutPosition(cutText);
    if (!position)
        return failed(std::string(messages::InsertCutPosition));
    if (baseName.empty())
        return failed(std::string(messages::InsertOutputName));
    PairFile* input = pair.file(0);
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
    // A cut at the very start or at or past the end would give a part without
    // audio: the position must fall inside the length that the editor shows.
    const std::int64_t lengthMilliseconds = extent.dataBytes(input->dataOffset) / StandardBytesPerMillisecond;
    const std::int64_t cutMilliseconds = cutByteCount(*position) / StandardBytesPerMillisecond;
    if (cutMilliseconds <= 0 || cutMilliseconds >= lengthMilliseconds)
        return failed(messages::cutOutsideFirstFile(trimmedLengthText(lengthMilliseconds)));
    const std::int64_t available = std::max<std::int64_t>(0, extent.length - input->dataOffset);
    const std::int64_t firstCount = std::min(cutByteCount(*position), available);
    const std::int64_t secondCount = available - firstCount;
    if (std::string refusal = refuseOversize(first, HeaderSize + firstCount); !refusal.empty())
        return failed(std::move(refusal));
    if (std::string refusal = refuseOversize(second, HeaderSize + FrameStartSize + secondCount); !refusal.empty())
        return failed(std::move(refusal));

    CopyMeter meter = progress ? CopyMeter(*progress, available) : CopyMeter();
    OutputFile firstFile(first.path);
    if (!firstFile.isOpen())
        return failed(cannotWriteNow(first.name));
    if (!input->file.seek(input->dataOffset))
        return failed(messages::cannotBeOpened(input->name));
    if (EditOutcome copied = copyOutcome(
            copyAfter(WaveHeaderTemplate, input->file, firstFile.file(), firstCount, buffer, meter).result, input->name,
            first);
        !copied.succeeded())
        return copied;

    // The second part starts with a frame start of its own, so that it loads
    // as a standard stream and Join can drop those six bytes again.
    std::array<std::byte, wave::HeaderSize + StandardFrameStartSize> secondHead{};
    std::copy(StandardFrameStart.begin(), StandardFrameStart.end(),
              std::copy(WaveHeaderTemplate.begin(), WaveHeaderTemplate.end(), secondHead.begin()));
    OutputFile secondFile(second.path);
    if (!secondFile.isOpen())
        return failed(cannotWriteNow(second.name));
    if (EditOutcome copied = copyOutcome(
            copyAfter(secondHead, input->file, secondFile.file(), ToTheEnd, buffer, meter).result, input->name, second);
        !copied.succeeded())
        return copied;

    if (!UpdateWaveHeader(firstFile.file()))
        return failed(cannotWriteNow(first.name));
    if (!UpdateWaveHeader(secondFile.file()))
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
