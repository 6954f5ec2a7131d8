// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A killed run's journal may wait a long time before it is recovered: it was
// written on another computer that shares the folder, its process number was
// in use again, or one of its files could not be put back at first. Other
// commands change its files meanwhile. Recovery then puts old bytes or names
// back only where the files are as the killed run left them, and says which
// files it left as they are; and it tells an ended run from a live one by
// the process's start and the computer's identity, not by numbers and names
// that other processes and computers share.
#include "commands/tag/updatetag.h"
#include "files/digest.h"
#include "files/faults.h"
#include "files/folderlisting.h"
#include "files/journal.h"
#include "files/recovery.h"
#include "files/temporaryname.h"
#include "id3v2builder.h"
#include "childprocess.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#ifdef __linux__

#include <csignal>
#include <cstdio>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t AudioSize = 6'000;
constexpr std::size_t TagLength = 128;
constexpr std::string_view OtherComputer = "other.computer";

const TagInputs FirstValues{.artist = "First Artist", .album = "First Album", .year = "2001", .comment = "first"};
const TagInputs SecondValues{.artist = "Second", .album = "Second Album", .year = "2002", .comment = "the second"};

faults::Effect killAtRemove(faults::Call call)
{
    if (call == faults::Call::Remove)
        ::raise(SIGKILL);
    return faults::Effect::None;
}

using Lines = std::vector<std::string>;

// Set Tag as the window runs it.
void tagAsTheWindowDoes(const fs::path& file, const TagInputs& inputs)
{
    BatchRun run(file.parent_path(), allSelected({file.filename().string()}));
    runSetTag(run.context, inputs);
    EXPECT_EQ(run.log.lines, Lines{"TAGs inserted."});
}

// Set Tag killed once its tags are written and flushed, just before its
// record goes: the file holds the new tags, the record is still there.
void tagKilledBeforeItsRecordGoes(const fs::path& file, const TagInputs& inputs)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        faults::hook = &killAtRemove;
        tagAsTheWindowDoes(file, inputs);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run must be killed at its record's removal";
}

std::vector<std::string> hiddenNames(const TempFolder& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : folder.names())
        if (name.starts_with(TemporaryNamePrefix))
            names.push_back(name);
    return names;
}

// The same record as another computer names it, or as this one does.
std::string movedToComputer(const TempFolder& folder, const std::string& name, std::string_view from,
                            std::string_view to)
{
    const std::string marker = std::string(1, ComputerSeparator) + std::string(from) + "-";
    const auto at = name.find(marker);
    EXPECT_NE(at, std::string::npos) << name;
    const std::string moved = name.substr(0, at + 1) + std::string(to) + name.substr(at + 1 + from.size());
    fs::rename(folder / name, folder / moved);
    return moved;
}

Bytes paddedTaggedFile()
{
    const Id3Tag tag{3, {{"TIT2", latin1Text("Old Title")}, {"APIC", pictureData(jpegBytes(2'000))}}, 1'024};
    return concat({id3v2TagOf(tag), standardStream(AudioSize)});
}

struct LaterTagCase {
    const char* name;
    Bytes file;
};

void PrintTo(const LaterTagCase& c, std::ostream* out) { *out << c.name; }

class StaleRecord : public testing::TestWithParam<LaterTagCase> {};

std::string recordNameOfEndedRun() { return temporaryNameStart(endedProcess()) + std::string(JournalMark) + "1"; }

// The record of a run that was to append an ID3v1 tag to `name`, a file of
// `length` bytes.
JournalRecord tagAppendedTo(const std::string& name, std::size_t length)
{
    JournalRecord record;
    const Bytes tag = tagRecord("new");
    const auto from = static_cast<std::int64_t>(length);
    record.growths.push_back({name, from, from + static_cast<std::int64_t>(TagLength),
                              blockDigestsOf(from, tag.data(), tag.size())});
    return record;
}

}  // namespace

// The record of the first tag waits on another computer's name while a
// second tag succeeds; when that computer finally recovers it, the file keeps
// the second tag whole and the line says why.
TEST_P(StaleRecord, NeverUndoesALaterTag)
{
    TempFolder folder;
    folder.write("01 a.mp3", GetParam().file);
    tagKilledBeforeItsRecordGoes(folder / "01 a.mp3", FirstValues);
    const std::vector<std::string> records = hiddenNames(folder);
    ASSERT_EQ(records.size(), 1u);
    const std::string theirs = movedToComputer(folder, records.front(), thisComputer(), OtherComputer);

    EXPECT_TRUE(recoverFolder(folder.path()).leftAsTheyAre.empty());
    tagAsTheWindowDoes(folder / "01 a.mp3", SecondValues);
    const Bytes secondTag = folder.read("01 a.mp3");
    ASSERT_EQ(hiddenNames(folder), Lines{theirs});

    movedToComputer(folder, theirs, OtherComputer, thisComputer());
    const RecoveryReport listing = recoverFolder(folder.path());
    EXPECT_EQ(listing.leftAsTheyAre, Lines{"01 a.mp3"});
    EXPECT_EQ(folder.read("01 a.mp3"), secondTag);
    EXPECT_TRUE(hiddenNames(folder).empty()) << "the record goes once it is handled";
}

INSTANTIATE_TEST_SUITE_P(
    Recovery, StaleRecord,
    testing::Values(LaterTagCase{"Id3v2WrittenInPlace", paddedTaggedFile()},
                    LaterTagCase{"Id3v1Appended", standardStream(AudioSize)}),
    [](const testing::TestParamInfo<LaterTagCase>& info) { return std::string(info.param.name); });

// Where the file is as the killed run left it, or torn between old and new
// bytes, the old ones still go back; a file changed since in only one of its
// blocks is left whole.
TEST(Recovery, OldBytesGoBackOnlyWhereEveryBlockIsOldOrNew)
{
    const Bytes before = paddedTaggedFile();
    struct Moment {
        const char* what;
        std::function<Bytes(const Bytes& written)> after;
        bool putBack;
    };
    const std::vector<Moment> moments = {
        {"as the run left it", [](const Bytes& written) { return written; }, true},
        {"torn: the first block old again",
         [&before](const Bytes& written) {
             Bytes torn = written;
             std::copy(before.begin(), before.begin() + 4096, torn.begin());
             return torn;
         },
         true},
        {"one byte of the tag changed since",
         [](const Bytes& written) {
             Bytes changed = written;
             changed[20] ^= std::byte{0x01};
             return changed;
         },
         false},
    };
    for (const Moment& moment : moments) {
        TempFolder folder;
        folder.write("01 a.mp3", before);
        tagKilledBeforeItsRecordGoes(folder / "01 a.mp3", FirstValues);
        const Bytes written = folder.read("01 a.mp3");
        ASSERT_NE(written, before);
        folder.write("01 a.mp3", moment.after(written));

        const RecoveryReport listing = recoverFolder(folder.path());
        if (moment.putBack) {
            EXPECT_EQ(folder.read("01 a.mp3"), before) << moment.what;
            EXPECT_TRUE(listing.leftAsTheyAre.empty()) << moment.what;
        } else {
            EXPECT_EQ(folder.read("01 a.mp3"), moment.after(written)) << moment.what;
            EXPECT_EQ(listing.leftAsTheyAre, Lines{"01 a.mp3"}) << moment.what;
        }
        EXPECT_TRUE(hiddenNames(folder).empty()) << moment.what;
    }
}

// A record is a file in a folder that others may write: its names never
// lead out of that folder.
TEST(Recovery, ARecordsNamesStayInItsFolder)
{
    TempFolder outside;
    const Bytes stream = standardStream(AudioSize);
    outside.write("a.mp3", concat({stream, Bytes(TagLength, std::byte{0})}));
    fs::create_directory(outside / "folder");
    for (const std::string& name : std::vector<std::string>{"../a.mp3", (outside / "a.mp3").string()}) {
        std::ofstream(outside / "folder" / recordNameOfEndedRun()) << renderJournal(tagAppendedTo(name, AudioSize));
        recoverFolder(outside / "folder");
        EXPECT_EQ(outside.read("a.mp3").size(), AudioSize + TagLength) << name;
    }
    // Nor through a link put in the folder where its file was.
    fs::create_symlink(outside / "a.mp3", outside / "folder" / "a.mp3");
    std::ofstream(outside / "folder" / recordNameOfEndedRun()) << renderJournal(tagAppendedTo("a.mp3", AudioSize));
    EXPECT_EQ(recoverFolder(outside / "folder").leftAsTheyAre, Lines{"a.mp3"});
    EXPECT_EQ(outside.read("a.mp3").size(), AudioSize + TagLength);
}

// Some file systems move a growing file's length on block by block as the
// blocks reach the disk: a power cut leaves a length at a block border
// between the old and the new one, with the new bytes or zeros before it.
// Blocks of 512 bytes (XFS), 1 KiB (a small ext4) and 4 KiB.
TEST(Recovery, AnAppendTornAtABlockBorderIsCutBack)
{
    for (const std::size_t border : {512u, 1024u, 3u * 1024u, 4096u}) {
        const Bytes stream = standardStream(border - 28);
        const Bytes tag = tagRecord("new");
        const JournalRecord record = tagAppendedTo("a.mp3", stream.size());
        const std::string recordName = recordNameOfEndedRun();
        const Bytes tornWritten = concat({stream, Bytes(tag.begin(), tag.begin() + 28)});
        const Bytes tornZeros = concat({stream, Bytes(28, std::byte{0})});
        const Bytes other = concat({stream, bytesOf("28 bytes written by another.")});
        ASSERT_EQ(other.size(), border);
        for (const Bytes* file : {&tornWritten, &tornZeros}) {
            TempFolder folder;
            folder.write("a.mp3", *file);
            folder.write(recordName, bytesOf(renderJournal(record)));
            EXPECT_TRUE(recoverFolder(folder.path()).leftAsTheyAre.empty()) << border;
            EXPECT_EQ(folder.read("a.mp3"), stream) << border;
        }
        TempFolder folder;
        folder.write("a.mp3", other);
        folder.write(recordName, bytesOf(renderJournal(record)));
        EXPECT_EQ(recoverFolder(folder.path()).leftAsTheyAre, Lines{"a.mp3"}) << border;
        EXPECT_EQ(folder.read("a.mp3"), other) << border;
    }
}

namespace {

// A record of a grown file whose new length reached the disk without its
// bytes: recovering it cuts the file back, which shows that it was taken for
// the record of an ended run.
struct GrownFile {
    TempFolder folder;
    Bytes stream = standardStream(AudioSize);

    explicit GrownFile(const std::string& recordName)
    {
        folder.write("a.mp3", concat({stream, Bytes(TagLength, std::byte{0})}));
        folder.write(recordName, bytesOf(renderJournal(tagAppendedTo("a.mp3", AudioSize))));
    }
    bool recovered()
    {
        recoverFolder(folder.path());
        return folder.read("a.mp3") == stream && hiddenNames(folder).empty();
    }
};

std::string recordNameOf(std::uint64_t process, std::string_view start, std::string_view computer)
{
    std::string name = std::string(TemporaryNamePrefix) + std::to_string(process);
    if (!start.empty())
        name += StartSeparator + std::string(start);
    return name + ComputerSeparator + std::string(computer) + "-" + std::string(JournalMark) + "1";
}

std::string startOf(pid_t process) { return startPart(processStart(static_cast<std::uint64_t>(process))); }

}  // namespace

// A process number alone does not say that its run still goes on: after a
// reboot, or once the system hands it out again, another process has it.
TEST(Recovery, AProcessIsTheOneThatStartedOrItHasEnded)
{
    ASSERT_FALSE(startOf(::getppid()).empty()) << "this system tells when a process started";
    const auto parent = static_cast<std::uint64_t>(::getppid());
    EXPECT_FALSE(GrownFile(recordNameOf(parent, startOf(::getppid()), thisComputer())).recovered())
        << "the live run keeps its record";
    EXPECT_TRUE(GrownFile(recordNameOf(parent, "0123456789ab", thisComputer())).recovered())
        << "a number in use by another process than the one that wrote the record";
    EXPECT_FALSE(GrownFile(recordNameOf(parent, {}, thisComputer())).recovered())
        << "a name without a start is judged by its number, as before";
}

// A killed child of a process that has not yet reaped it stays in the
// process table; it writes nothing any more.
TEST(Recovery, AProcessNotYetReapedHasEnded)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    const auto number = static_cast<std::uint64_t>(child);
    EXPECT_TRUE(GrownFile(recordNameOf(number, {}, thisComputer())).recovered());
    EXPECT_TRUE(GrownFile(temporaryNameStart(number) + std::string(JournalMark) + "1").recovered());
    ::waitpid(child, nullptr, 0);
}

// Cloned machines, containers and fresh installs share host names; their
// identities differ.
TEST(Recovery, AComputerIsItsNameAndItsIdentity)
{
    const std::string host = thisComputer().substr(0, thisComputer().find(IdentitySeparator));
    const std::string identity = thisComputer().size() > host.size() ? thisComputer().substr(host.size() + 1) : "";
    const std::string otherIdentity = identity == "00000000" ? "00000001" : "00000000";
    const std::uint64_t ended = endedProcess();

    EXPECT_TRUE(GrownFile(recordNameOf(ended, {}, thisComputer())).recovered());
    EXPECT_FALSE(GrownFile(recordNameOf(ended, {}, host + IdentitySeparator + otherIdentity)).recovered())
        << "a computer of the same name with another identity";
    EXPECT_TRUE(GrownFile(recordNameOf(ended, {}, host)).recovered()) << "names without an identity, as made before";
    EXPECT_EQ(computerPart("debian", "a"), computerPart("debian", "a"));
    EXPECT_NE(computerPart("debian", "a"), computerPart("debian", "b"));
    EXPECT_EQ(computerPart("debian", ""), "debian");
}

// The hidden names of this version: what a later run reads back from them.
TEST(Recovery, HiddenNamesCarryTheStartAndTheIdentity)
{
    const std::string name = temporaryNameStart(currentProcess()) + "abcdefgh";
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->process, currentProcess());
    EXPECT_EQ(parsed->start, startOf(::getpid()));
    EXPECT_EQ(parsed->computer, thisComputer());
    EXPECT_TRUE(parsed->madeHere());
    EXPECT_LE(name.size(), 255u);
    const std::optional<TemporaryName> older = parseTemporaryName(".kelbrin-12.host-intent-1");
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->start.empty());
    EXPECT_TRUE(older->journal);
    EXPECT_FALSE(parseTemporaryName(".kelbrin-12~.host-x"));
    EXPECT_FALSE(parseTemporaryName(".kelbrin-12~zz.host-x"));
}

#endif
