// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A group of changes killed half-way leaves its record; the next listing of
// the folder brings every file it names to as it was or as the group leaves
// it, and only for runs of this computer that have ended.
#include "files/file.h"
#include "files/folderlisting.h"
#include "files/intentrecord.h"
#include "files/overwriterecord.h"
#include "files/temporaryname.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Growth entries here run from 5000 to 5128 bytes, so the zero-filled tails must be exactly this
// long for a file to have the length its record announces.
constexpr std::size_t TagLength = 128;
constexpr std::size_t StreamLength = 5000;

// Gives a process number whose run is over. Waiting for the child matters: until it is reaped, an
// exited child still occupies its number and could pass for a running process.
std::uint64_t finishedProcess()
{
    const pid_t child = ::fork();
    // `_exit` ends the child without running the exit handlers or flushing the buffered output it
    // inherited from the test program, which would otherwise happen twice.
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint64_t>(child);
}

std::uint64_t digest(const Bytes& bytes) { return digestOf(bytes.data(), bytes.size()); }

// Goes through a real file because the fingerprint is taken from an open `File`. The file sits in
// a folder of its own, so it never shows up among the names a test checks.
std::uint64_t fingerprint(const Bytes& bytes)
{
    TempFolder scratch;
    scratch.write("f", bytes);
    File file = File::open(scratch / "f", File::Mode::Read);
    return fingerprintOf(file).value();
}

// Builds the name under which a listing finds a record: the start that carries process and
// computer, then the mark, then a number. Passing another computer's name makes the record a
// foreign one.
std::string recordName(std::uint64_t process, std::string_view computer = thisComputer())
{
    return temporaryNameStart(process, computer) + std::string(IntentRecordMark) + "1";
}

Bytes zeros(std::size_t size) { return Bytes(size, std::byte{0}); }

}  // namespace

// Lays out one file, or pair of files, for each state a killed run can leave, names them all in a
// single record of an ended process, and lets one listing settle them together.
TEST(IntentRecords, AListingPutsEveryFileOfAnEndedRunRight)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    const Bytes tag = tagRecord("new");
    const Bytes oldFirst = bytesOf("the earlier first part");
    const Bytes oldSecond = bytesOf("the earlier second part");
    const Bytes newFirst = standardStream(3000);
    const Bytes newSecond = standardStream(4000);
    // Process 1 exists on a running Unix system, so this name is not one of an ended run; what
    // becomes of the file is decided by the pair entry that names it.
    const std::string kept = temporaryNameStart(1) + "keep-1";

    IntentRecord record;
    // All four growths get the same entry, from 5000 to 5128 bytes with the digest of the tag.
    // Only what is on the disk differs, so that alone decides the outcome.
    const auto grows = [&](const std::string& name) {
        record.growths.push_back({name, StreamLength, StreamLength + TagLength, {digest(tag)}});
    };
    // The length is the announced 5128, but the last 128 bytes do not match the tag's digest, so
    // the file is cut back to 5000.
    folder.write("length without bytes.mp3", concat({stream, zeros(TagLength)}));
    grows("length without bytes.mp3");
    folder.write("tagged.mp3", concat({stream, tag}));
    grows("tagged.mp3");
    folder.write("not reached.mp3", stream);
    grows("not reached.mp3");
    // 5000 + 3 * 128 = 5384 bytes is neither the old nor the new length, so the file is no longer
    // as the run knew it and must not be cut.
    folder.write("changed since.mp3", concat({stream, zeros(3 * TagLength)}));
    grows("changed since.mp3");

    folder.write("new line\n and space!.mp3", bytesOf("a"));
    // An empty file at the new name does not count as a finished rename: it goes, and the old name
    // keeps its content. The line break and space in the names also have to survive being written
    // to the record and read back.
    folder.write("new line\n and space.mp3", {});
    record.renames.push_back({"new line\n and space!.mp3", "new line\n and space.mp3"});
    folder.write("renamed.mp3", bytesOf("b"));
    record.renames.push_back({"renamed!.mp3", "renamed.mp3"});
    folder.write("two names.mp3", bytesOf("c"));
    // Both names lead to the same file, as when a rename stops after linking the new name and
    // before removing the old one. The listing completes it by dropping the old name.
    fs::create_hard_link(folder / "two names.mp3", folder / "two names!.mp3");
    record.renames.push_back({"two names!.mp3", "two names.mp3"});

    // Killed between the two names: the first part goes back.
    folder.write("half1.wav", newFirst);
    // The second part still has its old bytes, which do not match the fingerprint of the new ones,
    // so the pair counts as unfinished.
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
    // An empty second field says there was no earlier first part to bring back, so undoing the
    // pair means removing `alone1.wav`.
    record.pairs.push_back({"alone1.wav", "", "alone2.wav", fingerprint(newFirst), fingerprint(newSecond)});

    folder.write(recordName(finishedProcess()), bytesOf(renderIntentRecord(record)));
    listFiles(folder.path(), "*.*");

    EXPECT_EQ(folder.read("length without bytes.mp3"), stream);
    EXPECT_EQ(folder.read("tagged.mp3"), concat({stream, tag}));
    EXPECT_EQ(folder.read("not reached.mp3"), stream);
    EXPECT_EQ(folder.read("changed since.mp3"), concat({stream, zeros(3 * TagLength)}));
    EXPECT_EQ(folder.read("new line\n and space!.mp3"), bytesOf("a"));
    EXPECT_EQ(folder.read("half1.wav"), oldFirst);
    EXPECT_EQ(folder.read("half2.wav"), oldSecond);
    EXPECT_EQ(folder.read("whole1.wav"), newFirst);
    EXPECT_EQ(folder.read("whole2.wav"), newSecond);
    // The exact list also shows that the record, both kept files, the empty rename target and
    // `alone1.wav` are gone.
    EXPECT_EQ(folder.names(), (Lines{"changed since.mp3", "half1.wav", "half2.wav", "length without bytes.mp3",
                                     "new line\n and space!.mp3", "not reached.mp3", "renamed.mp3", "tagged.mp3",
                                     "two names.mp3", "whole1.wav", "whole2.wav"}));
}

// On a folder shared by several computers, a process number means nothing
// on another computer: what another computer's run left is its own to judge.
TEST(IntentRecords, AnotherComputersRecordsAndTemporariesStay)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    const std::uint64_t ended = finishedProcess();
    IntentRecord record;
    record.growths.push_back({"a.mp3", StreamLength, StreamLength + TagLength, {digest(tagRecord())}});
    folder.write("a.mp3", concat({stream, zeros(TagLength)}));
    const std::string otherRecord = recordName(ended, "other.computer");
    const std::string otherTemporary = temporaryNameStart(ended, "other.computer") + "abcdefgh";
    const std::string otherWave = temporaryNameStart(ended, "other.computer") + "ijklmnop";
    folder.write(otherRecord, bytesOf(renderIntentRecord(record)));
    folder.write(otherTemporary, stream);
    folder.write(otherWave, stream);
    // Has the same process number as the foreign files but this computer's name, so it alone is
    // swept away.
    folder.write(temporaryNameStart(ended) + "abcdefgh", stream);

    // The foreign files are left out of the listing's result even though they stay on the disk.
    EXPECT_EQ(listFiles(folder.path(), "*.*"), (Lines{"a.mp3"}));
    Lines left{otherRecord, otherTemporary, otherWave, "a.mp3"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folder.names(), left);
    EXPECT_EQ(folder.read("a.mp3").size(), StreamLength + TagLength);
}

TEST(IntentRecords, ARunningProcessKeepsItsRecordAndAPieceOfOneChangesNothing)
{
    TempFolder folder;
    const Bytes stream = standardStream(StreamLength);
    folder.write("a.mp3", concat({stream, zeros(TagLength)}));
    IntentRecord record;
    record.growths.push_back({"a.mp3", StreamLength, StreamLength + TagLength, {digest(tagRecord())}});
    const std::string text = renderIntentRecord(record);
    // The parent process stands for another run that is still going.
    const std::string running = recordName(static_cast<std::uint64_t>(::getppid()));
    folder.write(running, bytesOf(text));
    // The writer stopped before its record was whole, so before any change.
    const std::string piece = recordName(finishedProcess());
    // Without its last two characters the text lacks its complete end. The piece is removed, but
    // its growth is not applied: `a.mp3` would otherwise shrink to 5000 bytes.
    folder.write(piece, bytesOf(text.substr(0, text.size() - 2)));

    listFiles(folder.path(), "*.*");
    EXPECT_EQ(folder.names(), (Lines{running, "a.mp3"}));
    EXPECT_EQ(folder.read("a.mp3").size(), StreamLength + TagLength);
}

TEST(IntentRecords, AWrittenRecordIsOnTheDiskUntilItsGroupIsDone)
{
    TempFolder folder;
    IntentRecord record;
    record.renames.push_back({"a!.mp3", "a.mp3"});
    WrittenIntent intent;
    ASSERT_TRUE(intent.write(folder.path(), record));
    ASSERT_EQ(folder.names().size(), 1u);
    const std::string name = folder.names().front();
    EXPECT_TRUE(parseTemporaryName(name)->intentRecord);
    // Both temporary results of `read` live until the whole expression ends, so the pointer is
    // still valid while the string is built from it.
    EXPECT_EQ(parseIntentRecord(std::string(reinterpret_cast<const char*>(folder.read(name).data()), folder.read(name).size()))
                  ->renames.front().to,
              "a.mp3");
    intent.finish();
    EXPECT_TRUE(folder.names().empty());
}

// Old bytes kept aside for a write in place follow the same rule: an ended
// run of this computer gets them back at the next listing, another
// computer's record is left for that computer.
TEST(IntentRecords, OldBytesOfAnEndedRunHereGoBackAndAnotherComputersStay)
{
    TempFolder folder;
    const Bytes before = standardStream(StreamLength);
    Bytes after = before;
    for (std::size_t i = 100; i < 110; ++i)
        after[i] = std::byte{0x55};
    // The length stays 5000 before and after; the entry carries the ten old bytes from offset 100,
    // which is all that is needed to undo the change.
    Overwrite overwrite{"a.mp3", StreamLength, StreamLength, {{100, Bytes(before.begin() + 100, before.begin() + 110)}}, {}};
    Bytes recordBytes;
    {
        OverwriteRecord record;
        ASSERT_TRUE(record.write(folder.path(), {overwrite}));
        ASSERT_EQ(folder.names().size(), 1u);
        const std::string written = folder.names().front();
        ASSERT_TRUE(isOverwriteRecordName(written));
        EXPECT_TRUE(written.starts_with(temporaryNameStart(static_cast<std::uint64_t>(::getpid()))));
        // The bytes are copied out while the record is in scope, because its file is gone once the
        // block ends. They are written again below under an ended process's number, as this test's
        // own process is still running.
        recordBytes = folder.read(written);
    }
    EXPECT_TRUE(folder.names().empty());

    const std::uint64_t ended = finishedProcess();
    const std::string ours = temporaryNameStart(ended) + std::string(OverwriteRecordMark) + "1";
    const std::string theirs = temporaryNameStart(ended, "other.computer") + std::string(OverwriteRecordMark) + "1";
    folder.write(ours, recordBytes);
    // The same bytes under both names leave the computer as the only difference between the two
    // records.
    folder.write(theirs, recordBytes);
    folder.write("a.mp3", after);

    EXPECT_EQ(listFiles(folder.path(), "*.*"), (Lines{"a.mp3"}));
    EXPECT_EQ(folder.read("a.mp3"), before);
    Lines left{theirs, "a.mp3"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folder.names(), left);
}

#endif
