// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/convert/conversion.h"

#include "texts/messages.h"
#include "formats/id3v1/id3v1.h"
#include "formats/mpeg/mp3frame.h"
#include "formats/mpeg/mpegstream.h"
#include "formats/riff/mp3data.h"
#include "formats/riff/waveheader.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/outputfile.h"
#include "files/outputgroup.h"
#include "files/pathpieces.h"

#include <array>
#include <memory>
#include <optional>
#include <span>

namespace kelbrin {

namespace {

constexpr std::string_view Mp3Extension = "mp3";
constexpr std::string_view WavExtension = "wav";

bool hasExtension(const std::filesystem::path& path, std::string_view extension)
{
    return equalsIgnoringCase(splitName(path).extension, "." + std::string(extension));
}

FileOutcome refused(std::string line) { return FileOutcome::refused(std::move(line)); }
// An input the system would not let us read, and why.
FileOutcome openFailed(const std::string& name, const FailureReason& reason)
{
    return FileOutcome::failed(messages::withReason(messages::cannotOpen(name), reason), reason.code);
}
FileOutcome openFailed(const std::string& name) { return openFailed(name, systemFailureReason()); }
FileOutcome writeFailed(const std::filesystem::path& output, const FailureReason& reason)
{
    return FileOutcome::writeFailed(messages::withReason(messages::cannotWrite(utf8FromPath(output.filename())), reason),
                                    reason.code);
}
FileOutcome writeFailed(const std::filesystem::path& output) { return writeFailed(output, systemFailureReason()); }
// The output has its name, but the disk did not confirm it: told as a write
// problem, with its box.
FileOutcome notConfirmed(const std::filesystem::path& output, const FailureReason& reason)
{
    FileOutcome outcome = FileOutcome::notConfirmed(
        messages::withReason(messages::writtenNotConfirmed(utf8FromPath(output.filename())), reason), reason.code);
    outcome.writeProblem = true;
    return outcome;
}

// Checks the output's name before anything is written: an input or a
// read-only file is never replaced.
std::optional<FileOutcome> refuseOutput(const std::filesystem::path& output,
                                        const std::filesystem::path& input)
{
    switch (checkOutputTarget(output, input)) {
    case OutputTarget::IsAnInput:
        return refused(messages::wouldOverwriteInput(utf8FromPath(output.filename())));
    case OutputTarget::ReadOnly:
        return writeFailed(output, Reason::ReadOnly);
    case OutputTarget::Free:
        break;
    }
    return std::nullopt;
}

// Copies the input from its current position to its end into a new output,
// after `header` when given. The header is made for `expectedInput` bytes;
// should the input have changed length since, it is made again from the
// finished output.
FileOutcome writeOutput(File& input, const std::filesystem::path& output, const std::string& inputName,
                        const WaveHeader* header, std::int64_t expectedInput, std::int64_t count, CopyBuffer& buffer,
                        Progress* progress, OutputGroup* group)
{
    auto made = std::make_unique<OutputFile>(output);
    OutputFile& out = *made;
    if (!out.isOpen())
        return writeFailed(output);
    const std::span<const std::byte> head = header ? std::span<const std::byte>(*header) : std::span<const std::byte>();
    CopyMeter meter = progress ? CopyMeter(*progress, expectedInput) : CopyMeter();
    const Copied copied = copyAfter(head, input, out.file(), count, buffer, meter);
    switch (copied.result) {
    case CopyResult::Cancelled:
        return FileOutcome::cancelled();
    case CopyResult::ReadFailed:
        return openFailed(inputName);
    case CopyResult::WriteFailed:
        return writeFailed(output);
    case CopyResult::Done:
        break;
    }
    if (header && copied.inputBytes != expectedInput && !UpdateWaveHeader(out.file()))
        return writeFailed(output);
    if (group == nullptr) {
        const Commit committed = out.commit();
        if (committed.notConfirmedOnDisk())
            return notConfirmed(output, committed.reason);
        return committed ? FileOutcome{} : writeFailed(output, committed.reason);
    }
    group->add(std::move(made));
    return {};
}

// What the wave header must say of the file's stream: the fixed header for
// the standard stream (its sample count over the frames alone) and for files
// that hold no Layer III stream, else the stream's own rate, channels and
// samples. False when the file cannot be read.
struct StreamHeaderFacts {
    std::optional<WaveFormat> format;
    std::int64_t bytesBeforeFrames = 0;
};

bool streamFacts(File& in, std::int64_t length, std::int64_t tagSize, StreamHeaderFacts& facts)
{
    FileHead head(in);
    const StreamStart start = locateStream(head, length);
    if (start.kind == StreamStart::Kind::ReadError)
        return false;
    if (start.kind != StreamStart::Kind::Found)
        return true;
    const StreamProbe probe = probeStream(in, start.sync, length - tagSize);
    if (probe.kind == StreamProbe::Kind::ReadError)
        return false;
    if (probe.kind != StreamProbe::Kind::Layer3)
        return true;
    const MpegStream& stream = probe.stream;
    if (stream.standard) {
        facts.bytesBeforeFrames = stream.start;
        return true;
    }
    facts.format = WaveFormat{stream.first.sampleRate, stream.first.channels(), stream.playingSamples(),
                              stream.first.frameSize(), stream.end - stream.start};
    return true;
}

using Convert = FileOutcome (*)(const std::filesystem::path&, const std::string&, CopyBuffer&, Progress*, OutputGroup*,
                                const Listed&);

// One conversion on each file. The outputs take their places in groups
// (see OutputGroup); one that fails to is reported when its group does.
class ConversionWork : public FileWork {
public:
    ConversionWork(BatchContext& context, Convert convert) : context_(context), convert_(convert) {}

    FileOutcome process(const std::string& name, Progress& progress) override
    {
        return convert_(context_.folder, name, buffer_, &progress, &group_, context_.listedAs(name));
    }

    std::vector<FileOutcome> settle(bool everything) override
    {
        if (everything)
            group_.commit();
        return earlierFailures();
    }

private:
    // The frame hears of the failures of outputs it was told were done.
    std::vector<FileOutcome> earlierFailures()
    {
        std::vector<FileOutcome> outcomes;
        for (const OutputGroup::Failure& failure : group_.takeFailures()) {
            FileOutcome outcome = failure.inPlace ? notConfirmed(failure.finalPath, failure.reason)
                                                  : writeFailed(failure.finalPath, failure.reason);
            outcome.kind = FileOutcome::Kind::FailedAfterAll;
            outcomes.push_back(std::move(outcome));
        }
        return outcomes;
    }

    BatchContext& context_;
    Convert convert_;
    CopyBuffer buffer_ = makeCopyBuffer();
    OutputGroup group_;
};

BatchResult runConversion(BatchContext& context, Convert convert)
{
    ConversionWork work(context, convert);
    return runBatch(context, work);
}

}  // namespace

bool isMp3Name(const std::filesystem::path& path) { return hasExtension(path, Mp3Extension); }
bool isWavName(const std::filesystem::path& path) { return hasExtension(path, WavExtension); }
std::filesystem::path wrappedName(const std::filesystem::path& mp3) { return withExtension(mp3, WavExtension); }
std::filesystem::path extractedName(const std::filesystem::path& wav) { return withExtension(wav, Mp3Extension); }

namespace {

// What a conversion found before it writes: the input, open at the first
// byte to copy, and the output with its header; or why it will not write.
struct ConversionPlan {
    FileOutcome outcome;  // a refusal or failure, or done
    File input;
    std::int64_t inputBytes = 0;
    std::int64_t copyBytes = ToTheEnd;
    std::filesystem::path output;
    std::optional<WaveHeader> header;
};

ConversionPlan planWrap(const std::filesystem::path& folder, const std::string& name, const Listed& listed)
{
    ConversionPlan plan;
    const auto stop = [&plan](FileOutcome why) {
        plan.outcome = std::move(why);
        return std::move(plan);
    };
    const std::filesystem::path input = folder / pathFromUtf8(name);
    File& in = plan.input;
    FailureReason failure;
    in = File::open(input, File::Mode::Read, listed, failure);
    if (!in.isOpen())
        return stop(openFailed(name, failure));
    if (!isMp3Name(input))
        return stop(refused(messages::notMp3(name)));

    const std::int64_t length = in.size();
    const std::int64_t tagSize = length < 0 ? -1 : trailingTagSize(in, length);
    if (tagSize < 0 || !in.seek(0))
        return stop(openFailed(name));
    if (!fitsWaveHeader(length + static_cast<std::int64_t>(wave::HeaderSize), tagSize))
        return stop(refused(messages::tooLarge(name)));

    plan.output = wrappedName(input);
    if (auto refusal = refuseOutput(plan.output, input))
        return stop(*refusal);
    // The output ends with the input's bytes, and no header byte could be
    // taken for a tag mark, so the header can be final before the copy.
    const std::int64_t wrappedLength = length + static_cast<std::int64_t>(wave::HeaderSize);
    StreamHeaderFacts facts;
    if (!streamFacts(in, length, tagSize, facts))
        return stop(openFailed(name));
    plan.header = facts.format ? finalisedWaveHeader(wrappedLength, tagSize, *facts.format)
                               : finalisedWaveHeader(wrappedLength, tagSize, facts.bytesBeforeFrames);
    if (!in.seek(0))
        return stop(openFailed(name));
    plan.inputBytes = length;
    return plan;
}

ConversionPlan planExtract(const std::filesystem::path& folder, const std::string& name, const Listed& listed)
{
    ConversionPlan plan;
    const auto stop = [&plan](FileOutcome why) {
        plan.outcome = std::move(why);
        return std::move(plan);
    };
    const std::filesystem::path input = folder / pathFromUtf8(name);
    File& in = plan.input;
    FailureReason failure;
    in = File::open(input, File::Mode::Read, listed, failure);
    if (!in.isOpen())
        return stop(openFailed(name, failure));
    if (!isWavName(input))
        return stop(refused(messages::notWav(name)));

    const std::int64_t length = in.size();
    if (length < 0)
        return stop(openFailed(name));
    if (length < StreamSearchWindow)
        return stop(refused(messages::tooShort(name)));

    FileHead head(in);
    const StreamStart stream = locateExtractedStream(head, length);
    if (stream.kind == StreamStart::Kind::ReadError)
        return stop(openFailed(name));
    if (stream.kind == StreamStart::Kind::NotFound)
        return stop(refused(messages::notStandard(name)));
    // An ID3v2 tag that opens the data goes out with the stream and whatever
    // lies between them, so that wrapping and extracting give a file back as it was.
    const std::int64_t outputStart = stream.leadingTagSize > 0 ? stream.dataStart : stream.sync;
    if (!in.seek(outputStart))
        return stop(openFailed(name));

    plan.output = extractedName(input);
    if (auto refusal = refuseOutput(plan.output, input))
        return stop(*refusal);
    // An RMP3 file's stream is its data chunk, not the pad byte or chunks behind it.
    plan.inputBytes = stream.dataEnd.value_or(length) - outputStart;
    plan.copyBytes = stream.dataEnd ? plan.inputBytes : ToTheEnd;
    return plan;
}

FileOutcome carryOut(ConversionPlan& plan, const std::string& name, CopyBuffer& buffer, Progress* progress,
                     OutputGroup* group)
{
    if (!plan.outcome.succeeded())
        return plan.outcome;
    return writeOutput(plan.input, plan.output, name, plan.header ? &*plan.header : nullptr, plan.inputBytes,
                       plan.copyBytes, buffer, progress, group);
}

}  // namespace

FileOutcome wrapMp3(const std::filesystem::path& folder, const std::string& name, CopyBuffer& buffer,
                    Progress* progress, OutputGroup* group, const Listed& listed)
{
    ConversionPlan plan = planWrap(folder, name, listed);
    return carryOut(plan, name, buffer, progress, group);
}

FileOutcome extractMp3(const std::filesystem::path& folder, const std::string& name, CopyBuffer& buffer,
                       Progress* progress, OutputGroup* group, const Listed& listed)
{
    ConversionPlan plan = planExtract(folder, name, listed);
    return carryOut(plan, name, buffer, progress, group);
}

FileOutcome planConversion(const std::filesystem::path& folder, const std::string& name, bool wraps,
                           std::filesystem::path& output, const Listed& listed)
{
    const ConversionPlan plan = wraps ? planWrap(folder, name, listed) : planExtract(folder, name, listed);
    output = plan.output;
    return plan.outcome;
}

BatchResult runConvert(BatchContext& context) { return runConversion(context, &wrapMp3); }
BatchResult runToMp3(BatchContext& context) { return runConversion(context, &extractMp3); }

}  // namespace kelbrin
