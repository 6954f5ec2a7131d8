// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a disk, a file system or another program can do to an output beyond
// one failing call: report an error only when asked to flush, lack calls
// that the layer would rather use, or rename a file while a command runs.
#include "commands/convert/conversion.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "editor_fixtures.h"
#include "files/faults.h"
#include "files/folderlisting.h"
#include "files/recovery.h"
#include "files/temporaryname.h"
#include "folderstate.h"
#include "commands/playlist/createm3u.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

Bytes mp3(std::size_t size) { return standardStream(size); }
const Bytes Earlier = bytesOf("an earlier output");

// Breaks every call of the given kinds while in scope.
class BrokenCalls {
public:
    explicit BrokenCalls(std::vector<faults::Call> calls)
    {
        broken() = std::move(calls);
        faults::hook = [](faults::Call call) {
            const auto& list = broken();
            return std::find(list.begin(), list.end(), call) != list.end() ? faults::Effect::Fail : faults::Effect::None;
        };
    }
    ~BrokenCalls() { faults::hook = nullptr; }
    BrokenCalls(const BrokenCalls&) = delete;
    BrokenCalls& operator=(const BrokenCalls&) = delete;

private:
    static std::vector<faults::Call>& broken()
    {
        static std::vector<faults::Call> calls;
        return calls;
    }
};

bool mentions(const Lines& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

bool hasTemporaryNames(const TempFolder& folder)
{
    const Lines names = folder.names();
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return isTemporaryName(name); });
}

EditOutcome cutAt(const TempFolder& folder, const std::string& input, const std::string& base)
{
    FilePair pair;
    if (!pair.load(folder.path(), input, {}).loaded)
        return failed("not loaded");
    CopyBuffer buffer = makeCopyBuffer();
    return runCut(pair, base, " 0:01,000", buffer);
}

}  // namespace

// A disk that takes every write but reports an error when asked to flush:
// no output may take its name, and each one is reported.
TEST(DurableOutputs, AFlushErrorKeepsEveryOutputFromItsName)
{
    TempFolder folder;
    folder.write("a.mp3", mp3(40'000));
    folder.write("b.mp3", mp3(20'000));
    folder.write("b.wav", Earlier);
    BatchRun convert(folder.path(), allSelected({"a.mp3", "b.mp3"}));
    {
        BrokenCalls broken({faults::Call::Flush});
        runConvert(convert.context);
    }
    EXPECT_FALSE(folder.exists("a.wav"));
    EXPECT_EQ(folder.read("b.wav"), Earlier);
    EXPECT_TRUE(mentions(convert.log.lines, "Cannot write: a.wav"));
    EXPECT_TRUE(mentions(convert.log.lines, "Cannot write: b.wav"));
    EXPECT_FALSE(mentions(convert.prompts.boxes, "Conversion completed") && convert.log.lines.empty());

    folder.write("cut1.wav", Earlier);
    {
        BrokenCalls broken({faults::Call::Flush});
        EXPECT_TRUE(cutAt(folder, "a.mp3", "cut").error.starts_with("Cannot write: cut1.wav"));
    }
    EXPECT_EQ(folder.read("cut1.wav"), Earlier);
    EXPECT_FALSE(folder.exists("cut2.wav"));

    const Bytes tagless = folder.read("a.mp3");
    BatchRun setTag(folder.path(), allSelected({"a.mp3"}));
    {
        BrokenCalls broken({faults::Call::Flush});
        runSetTag(setTag.context, {.artist = "Artist", .album = "Album", .year = "2024"});
    }
    EXPECT_EQ(folder.read("a.mp3"), tagless) << "the tag that did not reach the disk is taken back";
    EXPECT_TRUE(mentions(setTag.log.lines, "Cannot tag: a.mp3"));

    BatchRun playlist(folder.path(), allSelected({"a.mp3"}));
    {
        BrokenCalls broken({faults::Call::Flush});
        runCreateM3u(playlist.context, "Artist");
    }
    EXPECT_FALSE(mentions(folder.names(), ".m3u"));
    EXPECT_TRUE(mentions(playlist.log.lines, "Cannot write: "));
    EXPECT_FALSE(hasTemporaryNames(folder));
}

// Every output's data are flushed before it takes its name, and its folder
// after; a batch does so in groups, not once per file.
TEST(DurableOutputs, ABatchFlushesDataBeforeTheRenamesAndTheFolderAfter)
{
    TempFolder folder;
    Lines names;
    for (int i = 0; i < 5; ++i) {
        names.push_back("t" + std::to_string(i) + ".mp3");
        folder.write(names.back(), mp3(3'000));
    }
    BatchRun convert(folder.path(), allSelected(names));
    std::vector<faults::Call> sequence;
    {
        FaultInjection counting(-1, faults::Effect::None);
        runConvert(convert.context);
        sequence = counting.sequence();
    }
    ASSERT_TRUE(convert.log.lines.empty());
    long flushes = 0, renames = 0;
    for (const faults::Call call : sequence) {
        flushes += call == faults::Call::Flush;
        if (call == faults::Call::Rename) {
            EXPECT_GT(flushes, renames++) << "a file takes its name before its data are flushed";
        }
    }
    EXPECT_EQ(renames, 5);
    EXPECT_EQ(sequence.back(), faults::Call::Flush) << "the folder is flushed after the renames";
    EXPECT_LT(flushes, 2 * renames) << "a flush of the folder for every file";
}

// Leftovers of a killed run go when the folder is listed; files of a run
// that still goes on, and kept-aside files that are the only copy, stay.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t finishedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST(TemporaryFiles, ThoseOfFinishedProcessesGoWhenTheFolderIsListed)
{
    TempFolder folder;
    const std::string dead = temporaryNameStart(static_cast<std::uint64_t>(finishedProcess()));
    const std::string alive = temporaryNameStart(static_cast<std::uint64_t>(::getppid()));
    const std::string own = temporaryNameStart(currentProcess());
    folder.write(dead + "abcdefgh", Earlier);
    folder.write(alive + "abcdefgh", Earlier);
    folder.write(own + "abcdefgh", Earlier);
    folder.write(dead + "keep-123", Earlier);          // the only name of an earlier file
    folder.write("kept.wav", Earlier);
    fs::create_hard_link(folder / "kept.wav", folder / (dead + "keep-456"));  // a second name
    folder.write(".kelbrin-notanumber", Earlier);
    folder.write("song.mp3", Earlier);

    recoverFolder(folder.path());
    EXPECT_EQ(listFiles(folder.path(), "*.*"), (Lines{"kept.wav", "song.mp3"}));
    Lines left{".kelbrin-notanumber", alive + "abcdefgh", own + "abcdefgh", dead + "keep-123", "kept.wav", "song.mp3"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(folder.names(), left);
}

// A run of another process namespace may show a number that means nothing
// here; the lock it holds on its file still says that it writes it.
TEST(TemporaryFiles, AFileHeldOpenByItsWriterStays)
{
    TempFolder folder;
    const std::string name = temporaryNameStart(static_cast<std::uint64_t>(finishedProcess())) + "abcdefgh";
    folder.write(name, Earlier);
    const int writer = ::open((folder / name).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &whole), 0);
    recoverFolder(folder.path());
    EXPECT_TRUE(folder.exists(name));
    ::close(writer);
    recoverFolder(folder.path());
    EXPECT_FALSE(folder.exists(name));
}
#endif

// Where the file system has neither a rename that refuses to replace nor
// hard links (a FUSE exFAT mount), names are taken with a placeholder; an
// existing file is still never replaced.
TEST(NoReplaceRename, WorksWithoutRenameat2AndHardLinks)
{
    TempFolder folder;
    BatchRun remove(folder.path(), allSelected({"a!.mp3", "b!.mp3"}));
    folder.write("a!.mp3", bytesOf("a"));
    folder.write("b!.mp3", bytesOf("b"));
    folder.write("b.mp3", bytesOf("in the way"));
    folder.write("song.mp3", mp3(32'000));
    folder.write("y1.wav", Earlier);
    folder.write("y2.wav", Earlier);
    EditOutcome cut;
    {
        BrokenCalls broken({faults::Call::NoReplaceRename, faults::Call::Link, faults::Call::CreateUnnamed});
        runRemoveExcl(remove.context);
        cut = cutAt(folder, "song.mp3", "y");
    }
    EXPECT_EQ(folder.read("a.mp3"), bytesOf("a"));
    EXPECT_FALSE(folder.exists("a!.mp3"));
    EXPECT_EQ(folder.read("b!.mp3"), bytesOf("b"));
    EXPECT_EQ(folder.read("b.mp3"), bytesOf("in the way"));
    EXPECT_EQ(remove.log.lines, (Lines{"Cannot rename: b!.mp3 (b.mp3 exists)", "! removed."}));
    EXPECT_TRUE(cut.succeeded()) << cut.error;
    EXPECT_NE(folder.read("y1.wav"), Earlier);
    EXPECT_NE(folder.read("y2.wav"), Earlier);
    EXPECT_FALSE(hasTemporaryNames(folder));
}

// Another program renames a loaded file to an output's name while Cut or
// Join writes: the open file is recognised at the rename, whatever its name.
TEST(LoadedFiles, ARenameDuringTheCommandIsSeenAtTheRename)
{
    for (const bool join : {false, true}) {
        SCOPED_TRACE(join ? "Join" : "Cut");
        TempFolder folder;
        folder.write("a.mp3", mp3(32'000));
        folder.write("b.mp3", mp3(16'000));
        FilePair pair;
        ASSERT_TRUE(pair.load(folder.path(), "a.mp3", join ? "b.mp3" : "").loaded);
        static fs::path from, to;
        from = folder / "a.mp3";
        to = folder / (join ? "out.wav" : "out1.wav");
        faults::hook = [](faults::Call call) {
            if (call == faults::Call::Flush && !from.empty()) {
                fs::rename(from, to);
                from.clear();
            }
            return faults::Effect::None;
        };
        CopyBuffer buffer = makeCopyBuffer();
        const EditOutcome outcome = join ? runJoin(pair, "out", false, buffer) : runCut(pair, "out", " 0:01,000", buffer);
        faults::hook = nullptr;
        pair.close();
        EXPECT_EQ(outcome.error, std::string("Would overwrite a loaded file: ") + (join ? "out.wav" : "out1.wav"));
        EXPECT_EQ(folder.read(join ? "out.wav" : "out1.wav"), mp3(32'000));
        EXPECT_FALSE(folder.exists("out2.wav"));
        EXPECT_FALSE(hasTemporaryNames(folder));
    }
}

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// An access list that gives one more user read access (the system's
// extended attribute form: a version, then tag, rights and id per entry).
std::string accessList()
{
    const auto entry = [](std::uint16_t tag, std::uint16_t rights, std::uint32_t id) {
        std::string bytes(8, '\0');
        bytes[0] = static_cast<char>(tag);
        bytes[2] = static_cast<char>(rights);
        for (int i = 0; i < 4; ++i)
            bytes[4 + static_cast<std::size_t>(i)] = static_cast<char>((id >> (8 * i)) & 0xFF);
        return bytes;
    };
    constexpr std::uint32_t Undefined = 0xFFFFFFFF;
    return std::string("\x02\0\0\0", 4) + entry(0x01, 6, Undefined) + entry(0x02, 4, 1234) + entry(0x04, 4, Undefined)
         + entry(0x10, 4, Undefined) + entry(0x20, 0, Undefined);
}

std::string attribute(const fs::path& path, const char* name)
{
    char value[256];
    const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<std::size_t>(size));
}

}  // namespace

// A private file replaced by a new output stays private, and keeps what
// else set it apart.
TEST(ReplacedOutputs, KeepModeOwnerAndExtendedAttributes)
{
    TempFolder folder;
    folder.write("a.mp3", mp3(20'000));
    folder.write("a.wav", Earlier);
    const fs::path output = folder / "a.wav";
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(output.c_str(), 1234, 5678), 0);
    }
    const bool userAttributes = ::setxattr(output.c_str(), "user.origin", "ripped", 6, 0) == 0;
    const std::string acl = accessList();
    const bool accessLists = ::setxattr(output.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(output.c_str(), &before), 0);

    BatchRun convert(folder.path(), allSelected({"a.mp3"}));
    runConvert(convert.context);
    ASSERT_TRUE(convert.log.lines.empty()) << convert.log.lines.front();
    ASSERT_NE(folder.read("a.wav"), Earlier);

    struct stat after {};
    ASSERT_EQ(::stat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (userAttributes) {
        EXPECT_EQ(attribute(output, "user.origin"), "ripped");
    }
    if (accessLists) {
        EXPECT_EQ(attribute(output, "system.posix_acl_access"), acl);
    }
    if (!root || !userAttributes || !accessLists)
        std::cout << "[ skipped  ] part of the check: " << (root ? "" : "owner (not root) ")
                  << (userAttributes ? "" : "user attributes ") << (accessLists ? "" : "access lists ") << '\n';
}
#endif

// A name that holds a line break would make two playlist lines of one file.
#ifndef _WIN32  // names on Windows cannot hold line breaks
TEST(Playlists, ANameWithALineBreakGetsAStatusLineInstead)
{
    TempFolder folder;
    const fs::path album = folder / "Album";
    fs::create_directories(album);
    const Lines names{"a.mp3", "b\r\nc.mp3", "d\n.mp3"};
    for (const std::string& name : names) {
        std::ofstream(album / name) << "music";
    }
    FakeFileList list(album, allSelected(names));
    FakeStatusLog log;
    FakePrompts prompts;
    WindowContext context{list, log, prompts};
    runCreateM3u(context, "Band");
    std::ifstream in(album / "Album.m3u", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a.mp3\r\n");
    EXPECT_EQ(log.lines, (Lines{"Not in the playlist: b??c.mp3", "Not in the playlist: d?.mp3", "m3u written."}));
}
#endif

// An empty output name would write a hidden ".wav" (or "1.wav" and "2.wav").
TEST(EditorOutputs, AnEmptyNameIsRefused)
{
    TempFolder folder;
    folder.write("a.mp3", mp3(32'000));
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "a.mp3", "a.mp3").loaded);
    CopyBuffer buffer = makeCopyBuffer();
    EXPECT_EQ(runJoin(pair, "", false, buffer).error, "Insert the name of the output file");
    EXPECT_EQ(runCut(pair, "", " 0:01,000", buffer).error, "Insert the name of the output file");
    EXPECT_EQ(folder.names(), Lines{"a.mp3"});
}
