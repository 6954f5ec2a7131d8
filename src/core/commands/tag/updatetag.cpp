// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/updatetag.h"

#include "texts/messages.h"
#include "files/failurereason.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/digest.h"
#include "files/journal.h"
#include "files/outputfile.h"
#include "files/copy.h"
#include "commands/tag/filestart.h"
#include "formats/id3v2/tagupdate.h"
#include "commands/tag/id3v2values.h"
#include "commands/tag/inplacetags.h"
#include "formats/id3v2/id3v2.h"
#include "commands/tag/nametext.h"
#include "commands/tag/readtags.h"
#include "commands/tag/tagrecord.h"
#include "commands/tag/utf8text.h"

#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kelbrin {

namespace {

constexpr auto TagSize = static_cast<std::int64_t>(id3v1::TagSize);
// A change written in place keeps its old bytes in the journal and holds them
// and the new ones in memory; one larger than this (a picture behind a frame
// that changed size) costs less as a new copy of the file, for which the new
// tag is written from where its bytes lie.
constexpr std::size_t MostBytesChangedInPlace = 16 * 1024 * 1024;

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

// The file with its new ID3v2 tag, which no longer fits where the old one
// was, in a new file that takes its place once whole and on the disk.
FileOutcome rewriteWithTag(const std::filesystem::path& path, const std::string& name, File& file,
                           const Listed& listed, std::int64_t length, bool endsInTag, std::int64_t oldTagSize,
                           const ByteRuns& newTag, const TagRecord& record)
{
    OutputFile output(path);
    if (listed)
        output.replacesOnly(*listed);
    const std::int64_t audio = length - oldTagSize - (endsInTag ? TagSize : 0);
    CopyBuffer buffer = makeCopyBuffer();
    const auto writeBlock = [&output](std::span<const std::byte> block) { return output.file().write(block.data(), block.size()); };
    const bool written = output.isOpen() && newTag.forEachBlock(writeBlock) && file.seek(oldTagSize)
                      && copyAfter({}, file, output.file(), audio, buffer).result == CopyResult::Done
                      && output.file().write(record.data(), record.size());
    if (!written)
        return cannotTag(name, systemFailureReason());
    const Commit committed = output.commit();
    if (committed.notConfirmedOnDisk())
        return FileOutcome::notConfirmed(messages::withReason(messages::writtenNotConfirmed(name), committed.reason),
                                         committed.reason.code);
    if (!committed)
        return cannotTag(name, output.replacedFileChanged() ? FailureReason(Reason::ChangedSinceListed) : committed.reason);
    return {};
}

// What Set Tag finds in a file before it writes: its length, the tags there,
// the record that it will write and what becomes of an ID3v2 tag at the
// file's start. The dry run reads the same.
struct TagReading {
    std::int64_t length = 0;
    std::optional<TagRecord> existingTag;
    TagRecord record{};
    // The ID3v2 tag that begins the file, whole; empty when none does.
    std::vector<std::byte> id3v2Tag;
    // Its size claims bytes that are not its own (see TaggedFileStart).
    bool id3v2Overreaches = false;
    // A wave file, which gets no ID3v2 tag in front of its header.
    bool wave = false;
    // A new ID3v2 tag was asked for (--add-id3v2), and the file is one.
    bool id3v2KeptOffWave = false;
    // The values its frames get, and the tag with them (`Updated`), or why
    // it stays as it is.
    Id3v2Values id3v2Values;
    Id3v2Update id3v2;
    // Where a new tag of the old one's size differs from it.
    std::pair<std::size_t, std::size_t> changed{};
    // What the ID3v2 tag's frames hold now, where only the given fields
    // change (and this build reads frames).
    std::optional<TagText> id3v2Text;
    // Field by field, what the file's tags come to; where only the given
    // fields change.
    std::vector<FieldChange> changes;

    bool rewritesId3v2() const { return id3v2.kind == Id3v2Update::Kind::Updated && !id3v2.tag.empty(); }
    // A new ID3v2 tag of another size than the old one (or none) moves the
    // audio: the file is written anew, as it is for a large change.
    bool rewritesFile() const
    {
        return rewritesId3v2()
            && (id3v2.tag.size() != id3v2Tag.size() || changed.second - changed.first > MostBytesChangedInPlace);
    }
    std::int64_t id3v1Offset() const { return existingTag ? length - TagSize : length; }
};

// The line for an ID3v2 tag that is left as it was, or not added, the ID3v1
// tag written.
std::string untouchedTagLine(const TagReading& reading, const std::string& name)
{
    if (reading.id3v2KeptOffWave)
        return messages::id3v2NotAddedToWave(name);
    switch (reading.id3v2.kind) {
    case Id3v2Update::Kind::OldVersion: return messages::id3v22NotUpdated(name);
    case Id3v2Update::Kind::Damaged: return messages::id3v2DamagedNotUpdated(name);
    default: return {};
    }
}

// Only a tag at the file's start is kept in step; a file without one gets a
// new one only when asked.
void planId3v2(TagReading& reading, const std::string& baseName, const TagInputs& inputs)
{
    if (reading.id3v2Tag.empty() && !inputs.addId3v2)
        return;
    reading.id3v2Values = id3v2ValuesFor(baseName, inputs, reading.id3v2Text);
    if (!reading.id3v2Tag.empty()) {
        reading.id3v2 = updateId3v2Tag(reading.id3v2Tag, reading.id3v2Values, reading.id3v2Overreaches);
        if (reading.rewritesId3v2() && reading.id3v2.tag.size() == reading.id3v2Tag.size())
            reading.changed = differingRange(reading.id3v2Tag, reading.id3v2.tag);
        return;
    }
    reading.id3v2KeptOffWave = reading.wave;
    if (!reading.wave)
        reading.id3v2 = {Id3v2Update::Kind::Updated, newId3v2Tag(reading.id3v2Values)};
}

// Whether the ID3v2 tag says what the file holds, before and after: one
// that is kept in step, or added. Otherwise the ID3v1 record does.
bool id3v2Speaks(const TagReading& reading)
{
    if (reading.id3v2Tag.empty())
        return reading.rewritesId3v2();
    return reading.id3v2Text && (reading.id3v2.kind == Id3v2Update::Kind::Updated
                                 || reading.id3v2.kind == Id3v2Update::Kind::Unchanged);
}

std::vector<FieldChange> changesOf(const TagReading& reading, const TagInputs::Given& given)
{
    using Field = FieldChange::Field;
    const std::pair<Field, std::string TagText::*> fields[] = {
        {Field::Title, &TagText::title}, {Field::Artist, &TagText::artist},   {Field::Album, &TagText::album},
        {Field::Year, &TagText::year},   {Field::Comment, &TagText::comment}, {Field::Track, &TagText::track},
    };
    std::vector<FieldChange> changes;
    if (id3v2Speaks(reading)) {
        const TagText before = reading.id3v2Text.value_or(TagText{});
        const Id3v2Values& values = reading.id3v2Values;
        const std::optional<std::string> Id3v2Values::*set[] = {&Id3v2Values::title, &Id3v2Values::artist,
                                                                 &Id3v2Values::album, &Id3v2Values::year,
                                                                 &Id3v2Values::comment, &Id3v2Values::track};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            const std::optional<std::string>& value = values.*set[i];
            const std::string& was = before.*fields[i].second;
            changes.push_back({fields[i].first, was, value.value_or(was), value.has_value()});
        }
        return changes;
    }
    const TagText before = reading.existingTag ? id3v1Text(*reading.existingTag) : TagText{};
    const TagText after = id3v1Text(reading.record);
    const bool written[] = {given.title,         given.artist.has_value(),  given.album.has_value(),
                            given.year.has_value(), given.comment.has_value(), false};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        changes.push_back({fields[i].first, before.*fields[i].second, after.*fields[i].second, written[i]});
    return changes;
}

// The file as Set Tag opens it (read-write, or only for reading to plan),
// with the reading; else the failure outcome.
FileOutcome openForTag(const std::filesystem::path& path, File::Mode mode, const Listed& listed, const TagInputs& inputs,
                       File& file, TagReading& reading)
{
    const std::string name = fileNameText(path);
    // Root may write anything; the owner's write bit says what the user meant.
    if (isReadOnly(path))
        return cannotTag(name, Reason::ReadOnly);
    FailureReason failure;
    file = File::open(path, mode, listed, failure);
    if (!file.isOpen())
        return cannotTag(name, failure);
    reading.length = file.size();
    if (reading.length < 0 || !readExistingTag(file, reading.length, reading.existingTag))
        return cannotTag(name, systemFailureReason());
    TaggedFileStart start = readTaggedFileStart(file, reading.length, reading.existingTag.has_value());
    if (start.kind == TaggedFileStart::Kind::ReadError)
        return cannotTag(name, systemFailureReason());
    if (start.kind == TaggedFileStart::Kind::NotAudio)
        return FileOutcome::refused(messages::notAnMp3File(name, start.content));
    reading.id3v2Tag = std::move(start.id3v2Tag);
    reading.id3v2Overreaches = start.id3v2Overreaches;
    reading.wave = start.wave;
    const std::string baseName = titleBaseName(name, inputs);
    if (inputs.onlyGiven && !reading.id3v2Tag.empty())
        reading.id3v2Text = readId3v2Text(reading.id3v2Tag);
    planId3v2(reading, baseName, inputs);
    // A damaged tag's fields are not taken for the ID3v1 tag.
    const bool id3v2Readable = reading.id3v2.kind != Id3v2Update::Kind::Damaged;
    reading.record = renderTagRecord(reading.existingTag, baseName, inputs,
                                     id3v2Readable ? reading.id3v2Text : std::nullopt);
    if (inputs.onlyGiven)
        reading.changes = changesOf(reading, *inputs.onlyGiven);
    return {};
}

// Both tags written over where they are: the ID3v2 tag's changed bytes
// within the room it has, and the ID3v1 record, their old bytes kept aside.
InPlaceTag inPlaceTagOf(File file, const std::filesystem::path& path, const std::string& name,
                        const TagReading& reading)
{
    const std::int64_t offset = reading.id3v1Offset();
    InPlaceTag planned{std::move(file), folderOf(path), {name, reading.length, offset + TagSize, {}, {}}, {}};
    const auto [changedFrom, changedTo] = reading.changed;
    const std::size_t changedSize = changedTo - changedFrom;
    planned.newPieces = changedPiece(static_cast<std::int64_t>(changedFrom),
                                     std::span(reading.id3v2Tag).subspan(changedFrom, changedSize),
                                     reading.id3v2.tag.copy(changedFrom, changedSize));
    if (!planned.newPieces.empty()) {
        const auto& piece = planned.newPieces.front();
        const auto from = reading.id3v2Tag.begin() + piece.offset;
        planned.old.oldPieces.push_back({piece.offset, {from, from + static_cast<std::ptrdiff_t>(piece.bytes.size())}});
    }
    planned.newPieces.push_back({offset, {reading.record.begin(), reading.record.end()}});
    if (reading.existingTag)
        planned.old.oldPieces.push_back({offset, {reading.existingTag->begin(), reading.existingTag->end()}});
    return planned;
}

// A tag ready to be written: the file open, its reading done. A file that
// cannot be tagged has its outcome.
struct PlannedTag {
    std::string name;
    std::filesystem::path path;
    Listed listed;
    File file;
    TagReading reading;
    FileOutcome refusal;
    // Tags that fit where the old ones were, to be written over together
    // with those of the other files of the group.
    std::optional<InPlaceTag> inPlace;
    // Said of an ID3v2 tag left as it was.
    std::string untouchedLine;

    // Only a record appended to a file that stays as it is otherwise
    // changes its length in place.
    bool appendsRecord() const
    {
        return refusal.succeeded() && !reading.existingTag && !inPlace && !reading.rewritesFile();
    }
};

PlannedTag prepareTag(const std::filesystem::path& path, const Listed& listed, const TagInputs& inputs)
{
    PlannedTag plan;
    plan.name = fileNameText(path);
    plan.path = path;
    plan.listed = listed;
    plan.refusal = openForTag(path, File::Mode::ReadWrite, listed, inputs, plan.file, plan.reading);
    if (!plan.refusal.succeeded())
        return plan;
    plan.untouchedLine = untouchedTagLine(plan.reading, plan.name);
    if (plan.reading.rewritesId3v2() && !plan.reading.rewritesFile())
        plan.inPlace = inPlaceTagOf(std::move(plan.file), path, plan.name, plan.reading);
    return plan;
}

// Writes the ID3v1 tag, or hands over tags to be written in place
// (`inPlace`), or rewrites the file where its ID3v2 tag changes size.
FileOutcome writeTagOf(PlannedTag& plan, WrittenTag& written, std::optional<InPlaceTag>& inPlace)
{
    if (!plan.refusal.succeeded())
        return std::move(plan.refusal);
    if (plan.inPlace) {
        inPlace = std::move(plan.inPlace);
        plan.inPlace.reset();
        return {};
    }
    const TagReading& reading = plan.reading;
    if (reading.rewritesFile())
        return rewriteWithTag(plan.path, plan.name, plan.file, plan.listed, reading.length,
                              reading.existingTag.has_value(), static_cast<std::int64_t>(reading.id3v2Tag.size()),
                              reading.id3v2.tag, reading.record);
    const std::int64_t offset = reading.id3v1Offset();
    if (!writeRecordAt(plan.file, offset, reading.record)) {
        const FailureReason reason = systemFailureReason();
        undoFailedWrite(plan.file, reading.length, reading.existingTag);
        return cannotTag(plan.name, reason);
    }
    written = {std::move(plan.file), plan.name, reading.length, reading.existingTag};
    return {plan.untouchedLine};
}

// The outcome says what the file's fields came to.
FileOutcome writePlannedTag(PlannedTag& plan, WrittenTag& written, std::optional<InPlaceTag>& inPlace)
{
    FileOutcome outcome = writeTagOf(plan, written, inPlace);
    if (outcome.succeeded())
        outcome.changes = plan.reading.changes;
    return outcome;
}

// What a group's appended tags will make of their files, for the journal that
// lets a later run cut off a tag whose length reached the disk without it.
// Tags written over earlier ones change no length and need no entry.
JournalRecord appendsOf(const std::vector<PlannedTag>& plans)
{
    JournalRecord record;
    record.command = JournalCommand::SetTag;
    for (const PlannedTag& plan : plans)
        if (plan.appendsRecord())
            record.growths.push_back({plan.name, plan.reading.length, plan.reading.length + TagSize,
                                      blockDigestsOf(plan.reading.length, plan.reading.record.data(), plan.reading.record.size())});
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
        std::optional<InPlaceTag> inPlace;
        FileOutcome outcome = writePlannedTag(planned_[next_++], written, inPlace);
        if (inPlace) {
            inPlace_.push_back(std::move(*inPlace));
            return outcome;
        }
        // No early write-out here: a tag that grows the file would have its
        // new length reach the journal ahead of its bytes, and a power cut
        // in between leaves zeros where the tag should be. Flushed whole,
        // the length goes with the bytes; the group's journal covers the
        // moments before. A file rewritten whole is on the disk already.
        if (outcome.succeeded() && written.file.isOpen())
            waiting_.push_back(std::move(written));
        return outcome;
    }

    std::vector<FileOutcome> settle(bool everything) override
    {
        std::vector<FileOutcome> failures;
        if (!everything && next_ < planned_.size())
            return failures;
        for (FileOutcome& outcome : writeInPlaceTags(inPlace_, journal_)) {
            outcome.kind = FileOutcome::Kind::FailedAfterAll;
            failures.push_back(std::move(outcome));
        }
        inPlace_.clear();
        for (WrittenTag& written : waiting_) {
            if (FileOutcome outcome = settleTag(written); !outcome.succeeded()) {
                outcome.kind = FileOutcome::Kind::FailedAfterAll;
                failures.push_back(std::move(outcome));
            }
        }
        waiting_.clear();
        planned_.clear();
        next_ = 0;
        journal_.finish();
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
            planned_.push_back(prepareTag(context_.folder / pathFromUtf8(name), context_.listedAs(name), inputs_));
        // Where no journal can be written (a folder that takes no new file),
        // the tags are written as before: they are still flushed, only a
        // power cut in the moment before leaves what it leaves.
        if (const JournalRecord record = appendsOf(planned_); !record.empty())
            journal_.write(context_.folder, record);
    }

    BatchContext& context_;
    const TagInputs& inputs_;
    std::vector<PlannedTag> planned_;
    std::size_t next_ = 0;
    std::size_t nameIndex_ = 0;
    std::vector<WrittenTag> waiting_;
    Journal journal_;
    // Files of one folder, whose old bytes go into one record.
    std::vector<InPlaceTag> inPlace_;
};

}  // namespace

FileOutcome UpdateTag(const std::filesystem::path& path, const TagInputs& inputs)
{
    WrittenTag written;
    std::optional<InPlaceTag> inPlace;
    PlannedTag plan = prepareTag(path, {}, inputs);
    FileOutcome outcome = writePlannedTag(plan, written, inPlace);
    if (!outcome.succeeded())
        return outcome;
    if (inPlace) {
        std::vector<InPlaceTag> one;
        one.push_back(std::move(*inPlace));
        Journal journal;
        std::vector<FileOutcome> failures = writeInPlaceTags(one, journal);
        return failures.empty() ? outcome : std::move(failures.front());
    }
    if (!written.file.isOpen())
        return outcome;
    if (FileOutcome settled = settleTag(written); !settled.succeeded())
        return settled;
    return outcome;
}

TagPlan planTag(const std::filesystem::path& path, const TagInputs& inputs, const Listed& listed)
{
    File file;
    TagReading reading;
    TagPlan plan;
    plan.outcome = openForTag(path, File::Mode::Read, listed, inputs, file, reading);
    if (!plan.outcome.succeeded())
        return plan;
    plan.record = reading.record;
    if (!reading.id3v2Tag.empty())
        plan.id3v2Version = "2." + std::to_string(std::to_integer<unsigned>(reading.id3v2Tag[id3v2::MajorVersionOffset]));
    if (reading.rewritesId3v2()) {
        plan.id3v2Values = reading.id3v2Values;
        if (reading.id3v2Tag.empty()) {
            plan.id3v2Version = "2.4";
            plan.addsId3v2 = true;
        }
    }
    plan.rewritesFile = reading.rewritesFile();
    plan.changes = std::move(reading.changes);
    plan.outcome.statusLine = untouchedTagLine(reading, fileNameText(path));
    return plan;
}

BatchResult runSetTag(BatchContext& context, const TagInputs& inputs)
{
    SetTagWork work(context, inputs);
    return runBatch(context, work);
}

}  // namespace kelbrin
