#include "commands/tag/updatetag.h"

#include "frontend/messages.h"
#include "files/failurereason.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "commands/tag/nametext.h"
#include "commands/tag/tagrecord.h"
#include "commands/tag/utf8text.h"

#include <optional>
#include <vector>

namespace kelbrin {

namespace {

constexpr auto TagSize = static_cast<std::int64_t>(id3v1::TagSize);

// The file's tag, when its last bytes hold one; false when they cannot be read.
bool readExistingTag(File& file, std::int64_t length, std::optional<TagRecord>& tag)
{
    if (length < TagSize)
        return true;
    TagRecord record{};
    if (!file.seek(length - TagSize) || file.readFully(record.data(), record.size()) != TagSize)
        return false;
    if (startsWithTagIdentifier(record))
        tag = record;
    return true;
}

bool writeRecordAt(File& file, std::int64_t offset, const TagRecord& record)
{
    return file.seek(offset) && file.write(record.data(), record.size());
}

// A write that failed half-way must not leave the file with a broken tag or a
// stray piece of one.
void undoFailedWrite(File& file, std::int64_t length, const std::optional<TagRecord>& oldTag)
{
    if (oldTag)
        writeRecordAt(file, length - TagSize, *oldTag);
    else
        file.resize(length);
}

// A name stored decomposed gives the same title as one stored composed. A
// name that is not UTF-8 has nothing to compose: its bytes stay as they are.
std::string titleBaseName(const std::string& name, const TagInputs& inputs)
{
    std::string base = splitNameText(name).base;
    if (inputs.compose && isWellFormedUtf8(base))
        base = inputs.compose(base);
    return base;
}

FileOutcome cannotTag(const std::string& name, std::string_view reason)
{
    return FileOutcome::failed(messages::withReason(messages::cannotTag(name), reason));
}

// A tag written but not yet known to be on the disk, with what undoes it.
struct WrittenTag {
    File file;
    std::string name;
    std::int64_t length = 0;
    std::optional<TagRecord> earlierTag;
};

// Waits until the tag is on the disk; if the disk reports an error, the file
// is given back what it had, as far as the disk still takes it.
FileOutcome settleTag(WrittenTag& written)
{
    if (!written.file.flush()) {
        const std::string reason = systemFailureReason();
        undoFailedWrite(written.file, written.length, written.earlierTag);
        written.file.flush();
        return cannotTag(written.name, reason);
    }
    if (!written.file.close())
        return cannotTag(written.name, systemFailureReason());
    return {};
}

FileOutcome writeTag(const std::filesystem::path& path, const TagInputs& inputs, WrittenTag& written)
{
    const std::string name = fileNameText(path);
    const auto cannotTag = [&name](std::string_view reason) { return kelbrin::cannotTag(name, reason); };

    // Root may write anything; the owner's write bit says what the user meant.
    if (isReadOnly(path))
        return cannotTag(reasons::ReadOnly);
    File file = File::open(path, File::Mode::ReadWrite);
    if (!file.isOpen())
        return cannotTag(openFailureReason(path));
    const std::int64_t length = file.size();
    std::optional<TagRecord> existingTag;
    if (length < 0 || !readExistingTag(file, length, existingTag))
        return cannotTag(systemFailureReason());

    const TagRecord record = renderTagRecord(existingTag, titleBaseName(name, inputs), inputs);
    const std::int64_t offset = existingTag ? length - TagSize : length;
    if (!writeRecordAt(file, offset, record)) {
        const std::string reason = systemFailureReason();
        undoFailedWrite(file, length, existingTag);
        return cannotTag(reason);
    }
    written = {std::move(file), name, length, existingTag};
    return {};
}

// Tags that wait to be flushed together, as outputs do (see OutputGroup).
constexpr std::size_t MostWaitingTags = 64;

class SetTagWork : public FileWork {
public:
    SetTagWork(BatchContext& context, const TagInputs& inputs) : context_(context), inputs_(inputs) {}

    FileOutcome process(const std::string& name, Progress&) override
    {
        WrittenTag written;
        FileOutcome outcome = writeTag(context_.fileList.folder() / pathFromUtf8(name), inputs_, written);
        // No early write-out here: a tag that grows the file would have its
        // new length reach the journal ahead of its bytes, and a power cut
        // in between leaves zeros where the tag should be. Flushed whole,
        // the length goes with the bytes.
        if (outcome.succeeded())
            waiting_.push_back(std::move(written));
        return outcome;
    }

    std::vector<FileOutcome> settle(bool everything) override
    {
        std::vector<FileOutcome> failures;
        if (!everything && waiting_.size() < MostWaitingTags)
            return failures;
        for (WrittenTag& written : waiting_) {
            if (FileOutcome outcome = settleTag(written); !outcome.succeeded()) {
                outcome.kind = FileOutcome::Kind::FailedAfterAll;
                failures.push_back(std::move(outcome));
            }
        }
        waiting_.clear();
        return failures;
    }

private:
    BatchContext& context_;
    const TagInputs& inputs_;
    std::vector<WrittenTag> waiting_;
};

}  // namespace

FileOutcome UpdateTag(const std::filesystem::path& path, const TagInputs& inputs)
{
    WrittenTag written;
    const FileOutcome outcome = writeTag(path, inputs, written);
    if (!outcome.succeeded())
        return outcome;
    return settleTag(written);
}

BatchResult runSetTag(BatchContext& context, const TagInputs& inputs)
{
    const BatchCommand command{
        .showsWaitingLine = false,
        .completionLine = std::string(messages::TagsInserted),
        .reReadsList = false,
    };
    SetTagWork work(context, inputs);
    return runBatch(command, context, work);
}

}  // namespace kelbrin
