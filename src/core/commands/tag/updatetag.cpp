#include "commands/tag/updatetag.h"

#include "texts/messages.h"
#include "files/failurereason.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/intentrecord.h"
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

FileOutcome cannotTag(const std::string& name, const FailureReason& reason)
{
    return FileOutcome::failed(messages::withReason(messages::cannotTag(name), reason), reason.code);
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
        const FailureReason reason = systemFailureReason();
        undoFailedWrite(written.file, written.length, written.earlierTag);
        written.file.flush();
        return cannotTag(written.name, reason);
    }
    if (!written.file.close())
        return cannotTag(written.name, systemFailureReason());
    return {};
}

// What Set Tag finds in a file before it writes: its length, the tag there
// and the record that it will write. The dry run reads the same.
struct TagReading {
    std::int64_t length = 0;
    std::optional<TagRecord> existingTag;
    TagRecord record{};
};

// The file as Set Tag opens it (read-write, or only for reading to plan),
// with the reading; else the failure outcome.
FileOutcome openForTag(const std::filesystem::path& path, File::Mode mode, const TagInputs& inputs, File& file,
                       TagReading& reading)
{
    const std::string name = fileNameText(path);
    // Root may write anything; the owner's write bit says what the user meant.
    if (isReadOnly(path))
        return cannotTag(name, Reason::ReadOnly);
    file = File::open(path, mode);
    if (!file.isOpen())
        return cannotTag(name, openFailureReason(path));
    reading.length = file.size();
    if (reading.length < 0 || !readExistingTag(file, reading.length, reading.existingTag))
        return cannotTag(name, systemFailureReason());
    reading.record = renderTagRecord(reading.existingTag, titleBaseName(name, inputs), inputs);
    return {};
}

// A tag ready to be written: the file open, its reading done. A file that
// cannot be tagged has its outcome.
struct PlannedTag {
    std::string name;
    File file;
    TagReading reading;
    FileOutcome refusal;
};

PlannedTag prepareTag(const std::filesystem::path& path, const TagInputs& inputs)
{
    PlannedTag plan;
    plan.name = fileNameText(path);
    plan.refusal = openForTag(path, File::Mode::ReadWrite, inputs, plan.file, plan.reading);
    return plan;
}

FileOutcome writePlannedTag(PlannedTag& plan, WrittenTag& written)
{
    if (!plan.refusal.succeeded())
        return std::move(plan.refusal);
    const TagReading& reading = plan.reading;
    const std::int64_t offset = reading.existingTag ? reading.length - TagSize : reading.length;
    if (!writeRecordAt(plan.file, offset, reading.record)) {
        const FailureReason reason = systemFailureReason();
        undoFailedWrite(plan.file, reading.length, reading.existingTag);
        return cannotTag(plan.name, reason);
    }
    written = {std::move(plan.file), plan.name, reading.length, reading.existingTag};
    return {};
}

// What a group's appended tags will make of their files, for the record that
// lets a later run cut off a tag whose length reached the disk without it.
// Tags written over earlier ones change no length and need no record.
IntentRecord appendsOf(const std::vector<PlannedTag>& plans)
{
    IntentRecord record;
    for (const PlannedTag& plan : plans)
        if (plan.refusal.succeeded() && !plan.reading.existingTag)
            record.growths.push_back({plan.name, plan.reading.length, plan.reading.length + TagSize,
                                      digestOf(plan.reading.record.data(), plan.reading.record.size())});
    return record;
}

// Tags that are planned, written and flushed together, as outputs are (see
// OutputGroup).
constexpr std::size_t MostTagsInGroup = 64;

class SetTagWork : public FileWork {
public:
    SetTagWork(BatchContext& context, const TagInputs& inputs) : context_(context), inputs_(inputs) {}

    FileOutcome process(const std::string& name, Progress&) override
    {
        if (next_ == planned_.size())
            planGroupFrom(name);
        // The frame hands out the names planned, in their order; one that
        // has gone since it was planned is passed over.
        while (next_ < planned_.size() && planned_[next_].name != fileNameText(pathFromUtf8(name)))
            ++next_;
        if (next_ == planned_.size())
            planGroupFrom(name);
        WrittenTag written;
        FileOutcome outcome = writePlannedTag(planned_[next_++], written);
        // No early write-out here: a tag that grows the file would have its
        // new length reach the journal ahead of its bytes, and a power cut
        // in between leaves zeros where the tag should be. Flushed whole,
        // the length goes with the bytes; the group's record covers the
        // moments before.
        if (outcome.succeeded())
            waiting_.push_back(std::move(written));
        return outcome;
    }

    std::vector<FileOutcome> settle(bool everything) override
    {
        std::vector<FileOutcome> failures;
        if (!everything && next_ < planned_.size())
            return failures;
        for (WrittenTag& written : waiting_) {
            if (FileOutcome outcome = settleTag(written); !outcome.succeeded()) {
                outcome.kind = FileOutcome::Kind::FailedAfterAll;
                failures.push_back(std::move(outcome));
            }
        }
        waiting_.clear();
        planned_.clear();
        next_ = 0;
        intent_.finish();
        return failures;
    }

private:
    // The names from `first` on, as far as a group goes. The frame goes down
    // the names, so each search starts where the last group ended.
    std::vector<std::string> groupFrom(const std::string& first)
    {
        std::vector<std::string> names{first};
        const std::vector<std::string>& all = context_.names;
        std::size_t index = nameIndex_;
        while (index < all.size() && all[index] != first)
            ++index;
        if (index == all.size()) {
            nameIndex_ = 0;
            return names;
        }
        for (++index; index < all.size() && names.size() < MostTagsInGroup; ++index)
            names.push_back(all[index]);
        nameIndex_ = index;
        return names;
    }

    void planGroupFrom(const std::string& first)
    {
        planned_.clear();
        next_ = 0;
        for (const std::string& name : groupFrom(first))
            planned_.push_back(prepareTag(context_.folder / pathFromUtf8(name), inputs_));
        // Where no record can be written (a folder that takes no new file),
        // the tags are written as before: they are still flushed, only a
        // power cut in the moment before leaves what it leaves.
        if (const IntentRecord record = appendsOf(planned_); !record.empty())
            intent_.write(context_.folder, record);
    }

    BatchContext& context_;
    const TagInputs& inputs_;
    std::vector<PlannedTag> planned_;
    std::size_t next_ = 0;
    std::size_t nameIndex_ = 0;
    std::vector<WrittenTag> waiting_;
    WrittenIntent intent_;
};

}  // namespace

FileOutcome UpdateTag(const std::filesystem::path& path, const TagInputs& inputs)
{
    WrittenTag written;
    PlannedTag plan = prepareTag(path, inputs);
    const FileOutcome outcome = writePlannedTag(plan, written);
    if (!outcome.succeeded())
        return outcome;
    return settleTag(written);
}

TagPlan planTag(const std::filesystem::path& path, const TagInputs& inputs)
{
    File file;
    TagReading reading;
    TagPlan plan;
    plan.outcome = openForTag(path, File::Mode::Read, inputs, file, reading);
    if (plan.outcome.succeeded())
        plan.record = reading.record;
    return plan;
}

BatchResult runSetTag(BatchContext& context, const TagInputs& inputs)
{
    SetTagWork work(context, inputs);
    return runBatch(context, work);
}

}  // namespace kelbrin
