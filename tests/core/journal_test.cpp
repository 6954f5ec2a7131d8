// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A group of changes killed half-way leaves its journal; the next recovery of
// the folder brings every file it names to as it was or as the group leaves
// it, says what it did, and does so only for runs of this computer that have
// ended.
#include "files/digest.h"
#include "files/faults.h"
#include "files/file.h"
#include "files/folderlisting.h"
#include "files/journal.h"
#include "files/recovery.h"
#include "files/temporaryname.h"
#include "childprocess.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr std::size_t TagLength = 128;
constexpr std::size_t StreamLength = 5000;

std::uint64_t digest(const Bytes& bytes) { return digestOf(bytes.data(), bytes.size()); }

std::uint64_t fingerprint(const Bytes& bytes)
{
    TempFolder scratch;
    scratch.write("f", bytes);
    File file = File::open(scratch / "f", File::Mode::Read);
    return fingerprintOf(file).value();
}

std::string recordName(std::uint64_t process, std::string_view computer = thisComputer())
{
    return temporaryNameStart(process, computer) + std::string(JournalMark) + "1";
}

Bytes zeros(std::size_t size) { return Bytes(size, std::byte{0}); }

// The binary overwrite records of earlier versions: numbers of 8 bytes,
// least significant first; bytes after their length.
struct OlderOverwriteRecord {
    Bytes bytes;
    explicit OlderOverwriteRecord(std::string_view start) : bytes(bytesOf(start)) {}
    void number(std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            bytes.push_back(std::byte(static_cast<unsigned char>(value >> (8 * i))));
    }
    void piece(const Bytes& piece)
    {
        number(piece.size());
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
};

}  // namespace

TEST(Journals, RecoveryPutsEveryFileOfAnEndedRunRight)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    const Bytes tag = tagRecord("new");
    const Bytes oldFirst = bytesOf("the earlier first part");
    const Bytes oldSecond = bytesOf("the earlier second part");
    const Bytes newFirst = standardStream(3000);
    const Bytes newSecond = standardStream(4000);
    const std::string kept = temporaryNameStart(1) + "keep-1";

    JournalRecord record;
    const auto grows = [&](const std::string& name) {
        record.growths.push_back({name, StreamLength, StreamLength + TagLength, {digest(tag)}});
    };
    folder.write("length without bytes.mp3", concat({stream, zeros(TagLength)}));
    grows("length without bytes.mp3");
    folder.write("tagged.mp3", concat({stream, tag}));
    grows("tagged.mp3");
    folder.write("not reached.mp3", stream);
    grows("not reached.mp3");
    folder.write("changed since.mp3", concat({stream, zeros(3 * TagLength)}));
    grows("changed since.mp3");

    folder.write("new line\n and space!.mp3", bytesOf("a"));
    folder.write("new line\n and space.mp3", {});
    record.renames.push_back({"new line\n and space!.mp3", "new line\n and space.mp3"});
    folder.write("renamed.mp3", bytesOf("b"));
    record.renames.push_back({"renamed!.mp3", "renamed.mp3"});
    folder.write("two names.mp3", bytesOf("c"));
    fs::create_hard_link(folder / "two names.mp3", folder / "two names!.mp3");
    record.renames.push_back({"two names!.mp3", "two names.mp3"});

    // Killed between the two names: the first part goes back.
    folder.write("half1.wav", newFirst);
    folder.write("half2.wav", oldSecond);
    folder.write(kept, oldFirst);
    record.pairs.push_back({"half1.wav", kept, "half2.wav", fingerprint(newFirst), fingerprint(newSecond)});
    // Killed after both: the first part's earlier file goes.
    const std::string keptToo = temporaryNameStart(1) + "keep-2";
    folder.write("whole1.wav", newFirst);
    folder.write("whole2.wav", newSecond);
    folder.write(keptToo, oldFirst);
    record.pairs.push_back({"whole1.wav", keptToo, "whole2.wav", fingerprint(newFirst), fingerprint(newSecond)});
    // A first part with no earlier file goes when the second is not there.
    folder.write("alone1.wav", newFirst);
    record.pairs.push_back({"alone1.wav", "", "alone2.wav", fingerprint(newFirst), fingerprint(newSecond)});

    record.command = JournalCommand::Cut;
    folder.write(recordName(endedProcess()), bytesOf(renderJournal(record)));
    const RecoveryReport report = recoverFolder(folder.path());

    EXPECT_EQ(folder.read("length without bytes.mp3"), stream);
    EXPECT_EQ(folder.read("tagged.mp3"), concat({stream, tag}));
    EXPECT_EQ(folder.read("not reached.mp3"), stream);
    EXPECT_EQ(folder.read("changed since.mp3"), concat({stream, zeros(3 * TagLength)}));
    EXPECT_EQ(folder.read("new line\n and space!.mp3"), bytesOf("a"));
    EXPECT_EQ(folder.read("half1.wav"), oldFirst);
    EXPECT_EQ(folder.read("half2.wav"), oldSecond);
    EXPECT_EQ(folder.read("whole1.wav"), newFirst);
    EXPECT_EQ(folder.read("whole2.wav"), newSecond);
    EXPECT_EQ(folder.names(), (Lines{"changed since.mp3", "half1.wav", "half2.wav", "length without bytes.mp3",
                                     "new line\n and space!.mp3", "not reached.mp3", "renamed.mp3", "tagged.mp3",
                                     "two names.mp3", "whole1.wav", "whole2.wav"}));
    ASSERT_EQ(report.runs.size(), 1u);
    EXPECT_EQ(report.runs[0].command, JournalCommand::Cut);
    EXPECT_EQ(report.runs[0].putBack,
              (Lines{"length without bytes.mp3", "new line\n and space!.mp3", "half1.wav", "alone1.wav"}));
    EXPECT_EQ(report.runs[0].finished, (Lines{"two names!.mp3", "whole1.wav"}));
    EXPECT_EQ(report.leftAsTheyAre, Lines{"changed since.mp3"});
    EXPECT_TRUE(report.notPutBack.empty());
}

// On a folder shared by several computers, a process number means nothing
// on another computer: what another computer's run left is its own to judge.
TEST(Journals, AnotherComputersRecordsAndTemporariesStay)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    const std::uint64_t ended = endedProcess();
    JournalRecord record;
    record.growths.push_back({"a.mp3", StreamLength, StreamLength + TagLength, {digest(tagRecord())}});
    folder.write("a.mp3", concat({stream, zeros(TagLength)}));
    const std::string otherRecord = recordName(ended, "other.computer");
    const std::string otherTemporary = temporaryNameStart(ended, "other.computer") + "abcdefgh";
    const std::string otherWave = temporaryNameStart(ended, "other.computer") + "ijklmnop";
    folder.write(otherRecord, bytesOf(renderJournal(record)));
    folder.write(otherTemporary, stream);
    folder.write(otherWave, stream);
    folder.write(temporaryNameStart(ended) + "abcdefgh", stream);

    recoverFolder(folder.path());
    EXPECT_EQ(listFiles(folder.path(), "*.*"), (Lines{"a.mp3"}));
    Lines left{otherRecord, otherTemporary, otherWave, "a.mp3"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folder.names(), left);
    EXPECT_EQ(folder.read("a.mp3").size(), StreamLength + TagLength);
}

TEST(Journals, ARunningProcessKeepsItsRecordAndAPieceOfOneChangesNothing)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    folder.write("a.mp3", concat({stream, zeros(TagLength)}));
    JournalRecord record;
    record.growths.push_back({"a.mp3", StreamLength, StreamLength + TagLength, {digest(tagRecord())}});
    const std::string text = renderJournal(record);
    const std::string running = recordName(static_cast<std::uint64_t>(::getppid()));
    folder.write(running, bytesOf(text));
    // The writer stopped before its record was whole, so before any change.
    const std::string piece = recordName(endedProcess());
    folder.write(piece, bytesOf(text.substr(0, text.size() - 2)));

    recoverFolder(folder.path());
    EXPECT_EQ(folder.names(), (Lines{running, "a.mp3"}));
    EXPECT_EQ(folder.read("a.mp3").size(), StreamLength + TagLength);
}

TEST(Journals, AWrittenRecordIsOnTheDiskUntilItsGroupIsDone)
{
    TempFolder folder;
    JournalRecord record;
    record.renames.push_back({"a!.mp3", "a.mp3"});
    Journal intent;
    ASSERT_TRUE(intent.write(folder.path(), record));
    ASSERT_EQ(folder.names().size(), 1u);
    const std::string name = folder.names().front();
    EXPECT_TRUE(parseTemporaryName(name)->journal);
    EXPECT_EQ(parseJournal(std::string(reinterpret_cast<const char*>(folder.read(name).data()), folder.read(name).size()))
                  ->renames.front().to,
              "a.mp3");
    intent.finish();
    EXPECT_TRUE(folder.names().empty());
}

// Old bytes kept aside for a write in place follow the same rule: an ended
// run of this computer gets them back at the next listing, another
// computer's record is left for that computer.
TEST(Journals, OldBytesOfAnEndedRunHereGoBackAndAnotherComputersStay)
{
    TempFolder folder;
    const Bytes before = standardStream(StreamLength);
    Bytes after = before;
    for (std::size_t i = 100; i < 110; ++i)
        after[i] = std::byte{0x55};
    JournalRecord record;
    record.command = JournalCommand::SetTag;
    record.overwrites.push_back({"a.mp3", StreamLength, StreamLength, {{100, Bytes(before.begin() + 100, before.begin() + 110)}}, {}});
    record.overwrites.back().written = writtenAs({{100, Bytes(after.begin() + 100, after.begin() + 110)}});
    Bytes recordBytes;
    {
        Journal journal;
        ASSERT_TRUE(journal.write(folder.path(), record));
        ASSERT_EQ(folder.names().size(), 1u);
        const std::string written = folder.names().front();
        ASSERT_TRUE(parseTemporaryName(written)->journal);
        EXPECT_TRUE(written.starts_with(temporaryNameStart(static_cast<std::uint64_t>(::getpid()))));
        recordBytes = folder.read(written);
    }
    EXPECT_TRUE(folder.names().empty());

    const std::uint64_t ended = endedProcess();
    const std::string ours = temporaryNameStart(ended) + std::string(JournalMark) + "1";
    const std::string theirs = temporaryNameStart(ended, "other.computer") + std::string(JournalMark) + "1";
    folder.write(ours, recordBytes);
    folder.write(theirs, recordBytes);
    folder.write("a.mp3", after);

    const RecoveryReport report = recoverFolder(folder.path());
    EXPECT_EQ(listFiles(folder.path(), "*.*"), (Lines{"a.mp3"}));
    EXPECT_EQ(folder.read("a.mp3"), before);
    ASSERT_EQ(report.runs.size(), 1u);
    EXPECT_EQ(report.runs[0].command, JournalCommand::SetTag);
    EXPECT_EQ(report.runs[0].putBack, Lines{"a.mp3"});
    Lines left{theirs, "a.mp3"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folder.names(), left);
}

// Folders may hold what a killed run of one of the two versions before left:
// text intent records, and binary overwrite records with and without the
// digests of their new bytes. Each is still put right.
TEST(Journals, RecordsOfEarlierVersionsAreStillPutRight)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    const Bytes tag = tagRecord("new");
    const std::uint64_t ended = endedProcess();
    const auto olderName = [ended](std::string_view mark, int number) {
        return temporaryNameStart(ended) + std::string(mark) + std::to_string(number);
    };

    folder.write("grown.mp3", concat({stream, zeros(TagLength)}));
    folder.write(olderName(IntentRecordMark, 1),
                 bytesOf("kelbrin intent record 1\ngrow 9:grown.mp3 5000 5128 " + std::to_string(digest(tag)) + "\nend\n"));

    const Bytes before = standardStream(StreamLength);
    Bytes after = before;
    std::fill(after.begin() + 100, after.begin() + 110, std::byte{0x55});
    const Bytes oldPiece(before.begin() + 100, before.begin() + 110);
    const Bytes newPiece(after.begin() + 100, after.begin() + 110);
    for (const bool withDigests : {false, true}) {
        const std::string name = withDigests ? "second.mp3" : "first.mp3";
        OlderOverwriteRecord record(withDigests ? "kelbrin overwrite record 2\n" : "kelbrin overwrite record 1\n");
        record.number(1);
        record.piece(bytesOf(name));
        record.number(StreamLength);
        record.number(StreamLength);
        record.number(1);
        record.number(100);
        record.piece(oldPiece);
        if (withDigests) {
            record.number(1);
            record.number(100);
            record.number(newPiece.size());
            const std::vector<std::uint64_t> digests = blockDigestsOf(100, newPiece.data(), newPiece.size());
            record.number(digests.size());
            for (const std::uint64_t blockDigest : digests)
                record.number(blockDigest);
        }
        record.bytes.insert(record.bytes.end(), {std::byte{'e'}, std::byte{'n'}, std::byte{'d'}, std::byte{'\n'}});
        folder.write(name, after);
        folder.write(olderName(OverwriteRecordMark, withDigests ? 2 : 1), record.bytes);
    }

    const RecoveryReport report = recoverFolder(folder.path());
    EXPECT_EQ(folder.names(), (Lines{"first.mp3", "grown.mp3", "second.mp3"}));
    EXPECT_EQ(folder.read("grown.mp3"), stream);
    EXPECT_EQ(folder.read("first.mp3"), before);
    EXPECT_EQ(folder.read("second.mp3"), before);
    Lines putBack;
    for (const RecoveryReport::Run& run : report.runs) {
        EXPECT_EQ(run.command, JournalCommand::Unnamed);
        putBack.insert(putBack.end(), run.putBack.begin(), run.putBack.end());
    }
    std::sort(putBack.begin(), putBack.end());
    EXPECT_EQ(putBack, (Lines{"first.mp3", "grown.mp3", "second.mp3"}));
}

// Changes planned later in a group are appended to its journal as a section
// of their own. A writer killed while appending one leaves it cut short:
// it counts for nothing, and the sections before it still hold. A file the
// journal names that is as the run left it, or untouched, is not counted.
TEST(Journals, ASectionCutShortLeavesTheOnesBeforeIt)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    const Bytes tag = tagRecord("new");
    JournalRecord growths;
    growths.command = JournalCommand::SetTag;
    for (const char* name : {"grown.mp3", "tagged.mp3", "untouched.mp3"})
        growths.growths.push_back({name, StreamLength, StreamLength + TagLength, {digest(tag)}});
    JournalRecord overwrites;
    overwrites.overwrites.push_back({"in place.mp3", StreamLength, StreamLength, {{0, Bytes(stream.begin(), stream.begin() + 10)}}, {}});
    overwrites.overwrites.back().written = writtenAs({{0, zeros(10)}});

    Bytes whole;
    {
        Journal journal;
        ASSERT_TRUE(journal.write(folder.path(), growths));
        ASSERT_TRUE(journal.add(folder.path(), overwrites));
        ASSERT_EQ(folder.names().size(), 1u);
        whole = folder.read(folder.names().front());
        const std::optional<JournalRecord> read =
            parseJournal(std::string_view(reinterpret_cast<const char*>(whole.data()), whole.size()));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->growths.size(), 3u);
        EXPECT_EQ(read->overwrites.size(), 1u);
        EXPECT_EQ(read->command, JournalCommand::SetTag);
    }
    EXPECT_TRUE(folder.names().empty());

    // Cut short in the old bytes of the second section.
    folder.write(recordName(endedProcess()), Bytes(whole.begin(), whole.end() - 20));
    folder.write("grown.mp3", concat({stream, zeros(TagLength)}));
    folder.write("tagged.mp3", concat({stream, tag}));
    folder.write("untouched.mp3", stream);
    const Bytes inPlace = concat({zeros(10), Bytes(stream.begin() + 10, stream.end())});
    folder.write("in place.mp3", inPlace);

    const RecoveryReport report = recoverFolder(folder.path());
    EXPECT_EQ(folder.read("grown.mp3"), stream);
    EXPECT_EQ(folder.read("tagged.mp3"), concat({stream, tag}));
    EXPECT_EQ(folder.read("untouched.mp3"), stream);
    EXPECT_EQ(folder.read("in place.mp3"), inPlace) << "a section cut short announces nothing";
    ASSERT_EQ(report.runs.size(), 1u);
    EXPECT_EQ(report.runs[0].command, JournalCommand::SetTag);
    EXPECT_EQ(report.runs[0].putBack, Lines{"grown.mp3"});
    EXPECT_TRUE(report.runs[0].finished.empty());
    EXPECT_EQ(folder.names(), (Lines{"grown.mp3", "in place.mp3", "tagged.mp3", "untouched.mp3"}));
}

namespace {

int writesBeforeFailing = 0;

faults::Effect failFirstWrite(faults::Call call)
{
    if (call == faults::Call::Write && writesBeforeFailing-- == 0)
        return faults::Effect::Fail;
    return faults::Effect::None;
}

faults::Effect failRemoval(faults::Call call)
{
    return call == faults::Call::Remove ? faults::Effect::Fail : faults::Effect::None;
}

struct HookInScope {
    explicit HookInScope(faults::Hook hook) { faults::hook = hook; }
    ~HookInScope() { faults::hook = nullptr; }
};

// In-place bytes of a file, and a journal of an ended run that was writing
// them over `before`.
JournalRecord overwriteOf(const std::string& name, const Bytes& before, const Bytes& after)
{
    JournalRecord record;
    record.command = JournalCommand::SetTag;
    record.overwrites.push_back({name, static_cast<std::int64_t>(before.size()), static_cast<std::int64_t>(after.size()),
                                 {{0, Bytes(before.begin(), before.begin() + 16)}}, {}});
    record.overwrites.back().written = writtenAs({{0, Bytes(after.begin(), after.begin() + 16)}});
    return record;
}

}  // namespace

// A file that cannot be put back keeps its entry for the next recovery; the
// files that were put back do not come back in it, so that a later change
// to them, even one that writes the very same bytes again, is never undone.
TEST(Journals, OnlyWhatCouldNotBePutBackWaitsForTheNextRecovery)
{
    TempFolder folder;
    const Bytes before = standardStream(StreamLength);
    Bytes after = before;
    std::fill(after.begin(), after.begin() + 16, std::byte{0x55});
    JournalRecord record = overwriteOf("a.mp3", before, after);
    record.add(overwriteOf("b.mp3", before, after));
    folder.write("a.mp3", after);
    folder.write("b.mp3", after);
    const std::string name = recordName(endedProcess());
    folder.write(name, bytesOf(renderJournal(record)));

    RecoveryReport first;
    {
        writesBeforeFailing = 0;
        const HookInScope failing(&failFirstWrite);
        first = recoverFolder(folder.path());
    }
    ASSERT_EQ(first.notPutBack.size(), 1u);
    EXPECT_EQ(first.notPutBack[0].name, "a.mp3");
    ASSERT_EQ(first.runs.size(), 1u);
    EXPECT_EQ(first.runs[0].putBack, Lines{"b.mp3"});
    EXPECT_EQ(folder.read("b.mp3"), before);
    EXPECT_EQ(folder.names(), (Lines{name, "a.mp3", "b.mp3"})) << "the journal keeps its name";

    // Written again since, with the same bytes as the killed run.
    folder.write("b.mp3", after);
    const RecoveryReport second = recoverFolder(folder.path());
    EXPECT_EQ(folder.read("a.mp3"), before);
    EXPECT_EQ(folder.read("b.mp3"), after);
    ASSERT_EQ(second.runs.size(), 1u);
    EXPECT_EQ(second.runs[0].command, JournalCommand::SetTag);
    EXPECT_EQ(second.runs[0].putBack, Lines{"a.mp3"});
    EXPECT_TRUE(second.notPutBack.empty());
    EXPECT_EQ(folder.names(), (Lines{"a.mp3", "b.mp3"}));
}

// A journal whose name cannot be removed (something holds it open) is
// emptied: once its writer has ended, it announces nothing to put back over
// the changes it covered.
TEST(Journals, AJournalThatCannotGoIsEmptied)
{
    TempFolder folder;
    const Bytes before = standardStream(StreamLength);
    Bytes after = before;
    std::fill(after.begin(), after.begin() + 16, std::byte{0x55});
    {
        Journal journal;
        ASSERT_TRUE(journal.write(folder.path(), overwriteOf("a.mp3", before, after)));
        folder.write("a.mp3", after);
        const HookInScope failing(&failRemoval);
        journal.finish();
    }
    ASSERT_EQ(folder.names().size(), 2u);
    const std::string left = folder.names().front();
    EXPECT_TRUE(folder.read(left).empty());
    // As an ended run's.
    const std::string ended = recordName(endedProcess());
    std::filesystem::rename(folder / left, folder / ended);
    const RecoveryReport report = recoverFolder(folder.path());
    EXPECT_TRUE(report.runs.empty());
    EXPECT_EQ(folder.read("a.mp3"), after);
    EXPECT_EQ(folder.names(), Lines{"a.mp3"});
}

// A journal is a file that anyone may have written: figures that no run of
// ours writes are refused as they are read, rather than walked, allocated or
// added up past what a number holds.
TEST(Journals, FiguresNoRunWritesAreRefused)
{
    const std::vector<std::string> sections{
        "grow 5:a.mp3 0 9223372036854775807 1\n",
        "grow 5:a.mp3 5000 3000000 1\n",
        "overwrite 5:a.mp3 10 10\nnew 9223372036854775807 5 1\n",
        "overwrite 5:a.mp3 10 10\nold 9223372036854775806 4:abcd\n",
        "overwrite 5:a.mp3 10 10\nnew 0 1048576 1\n",
    };
    for (const std::string& section : sections) {
        const std::optional<JournalRecord> read =
            parseJournal("kelbrin journal 1\nrename 6:b!.mp3 5:b.mp3\nend\n" + section + "end\n");
        ASSERT_TRUE(read) << section;
        EXPECT_EQ(read->renames.size(), 1u) << section;
        EXPECT_TRUE(read->growths.empty() && read->overwrites.empty()) << section;
    }
}

#endif
