// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Files and folders as they are found on real machines: read-only, changed
// behind the program's back, oddly named, huge, or lying about their sizes.
#include "commands/convert/conversion.h"
#include "texts/messages.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "editor_fixtures.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "folderstate.h"
#include "commands/playlist/createm3u.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "testsupport.h"
#include "windowslimits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>

#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

struct Outcome {
    std::vector<std::string> report;  // status lines, then boxes
};

Outcome runCommand(const std::function<void(WindowContext&)>& command, const fs::path& folder,
                   const std::vector<std::string>& names, FakeFileList* list = nullptr)
{
    BatchRun run(folder, allSelected(names));
    WindowContext context{list ? *list : run.list, run.log, run.prompts};
    command(context);
    return {run.report()};
}

bool mentions(const Outcome& outcome, const std::string& text)
{
    for (const std::string& line : outcome.report)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

std::string joined(const Outcome& outcome)
{
    std::string text;
    for (const std::string& line : outcome.report)
        text += "[" + line + "] ";
    return text;
}

const auto Convert = [](WindowContext& c) { runConvert(c); };
const auto ToMp3 = [](WindowContext& c) { runToMp3(c); };
const auto SetTag = [](WindowContext& c) { runSetTag(c, TagInputs{.artist = "Someone"}); };
const auto CreateM3u = [](WindowContext& c) { runCreateM3u(c, "Someone"); };
const auto RemoveExcl = [](WindowContext& c) { runRemoveExcl(c); };

// --- Without the rights of root -------------------------------------------------

#ifdef _WIN32

// The read-only attribute binds every user, administrators too.
int withoutPrivileges(const fs::path&, const std::function<bool()>& body)
{
    return body() ? 0 : 1;
}

// What folders allow is told by access lists there, not by attributes.
constexpr bool FolderBitsBind = false;

#else

constexpr bool FolderBitsBind = true;
constexpr uid_t Nobody = 65534;

// Runs `body` in a child that may not write what its owner bits forbid: root
// drops to an ordinary user that owns `folder`.
int withoutPrivileges(const fs::path& folder, const std::function<bool()>& body)
{
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                if (::lchown(entry.path().c_str(), Nobody, Nobody) != 0)
                    ::_exit(2);
            if (::chown(folder.c_str(), Nobody, Nobody) != 0 || ::setgroups(0, nullptr) != 0
                || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
                ::_exit(2);
        }
        const bool held = body();
        std::fflush(nullptr);
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

#endif

struct ReadOnlyCase {
    const char* what;
    std::function<void(WindowContext&)> command;
    std::vector<std::string> names;
    bool folderReadOnly;       // else the selected files are read-only
    const char* reported;      // what the report must name
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) { *out << c.what; }

class ReadOnly : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(ReadOnly, NothingChangesAndTheFileIsNamed)
{
    const ReadOnlyCase& c = GetParam();
    if (c.folderReadOnly && !FolderBitsBind)
        GTEST_SKIP() << "a folder's read-only attribute does not stop writes here";
    TempFolder root;
    const fs::path album = root.path() / "Artist" / "Album";
    fs::create_directories(album);
    for (const std::string& name : c.names)
        root.write("Artist/Album/" + name, concat({standardStream(5000), tagRecord()}));
    const FolderSnapshot before = snapshot(album);
    const int code = withoutPrivileges(root.path(), [&] {
        if (c.folderReadOnly)
            fs::permissions(album, fs::perms::owner_read | fs::perms::owner_exec);
        else
            for (const std::string& name : c.names)
                fs::permissions(album / name, fs::perms::owner_read);
        const Outcome outcome = runCommand(c.command, album, c.names);
        FolderSnapshot after = snapshot(album);
        if (!c.folderReadOnly)  // the test itself took the write bits away
            for (const std::string& name : c.names)
                after[name].mode = before.at(name).mode;
        if (after != before || !mentions(outcome, c.reported)) {
            std::cerr << c.what << ": " << joined(outcome) << '\n';
            return false;
        }
        return true;
    });
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadOnly, testing::Values(
    ReadOnlyCase{"Convert into a read-only folder", Convert, {"a.mp3"}, true, "Cannot write: a.wav"},
    ReadOnlyCase{"to Mp3 into a read-only folder", ToMp3, {"a.wav"}, true, "Cannot write: a.mp3"},
    ReadOnlyCase{"Set Tag on a read-only file", SetTag, {"a.mp3"}, false, "Cannot tag: a.mp3"},
    ReadOnlyCase{"Create .m3u in a read-only folder", CreateM3u, {"a.mp3"}, true, "Cannot write: Album.m3u"},
    ReadOnlyCase{"Remove ! in a read-only folder", RemoveExcl, {"a!.mp3"}, true, "Cannot rename: a!.mp3"}),
    [](const testing::TestParamInfo<ReadOnlyCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ReadOnly, CutIntoAReadOnlyFolderWritesNothing)
{
    if (!FolderBitsBind)
        GTEST_SKIP() << "a folder's read-only attribute does not stop writes here";
    TempFolder root;
    root.write("a.mp3", standardStream(40'000));
    const FolderSnapshot before = snapshot(root.path());
    const int code = withoutPrivileges(root.path(), [&] {
        fs::permissions(root.path(), fs::perms::owner_read | fs::perms::owner_exec);
        FilePair pair;
        if (!pair.load(root.path(), "a.mp3", {}).loaded)
            return false;
        CopyBuffer buffer = makeCopyBuffer();
        const EditOutcome outcome = runCut(pair, "part", " 0:01,000", buffer);
        return outcome.error == messages::withReason(messages::cannotWrite("part1.wav"), "no permission")
            && snapshot(root.path()) == before;
    });
    EXPECT_EQ(code, 0);
}

// --- Changed between the selection and its turn ---------------------------------

// What takes the second file's place once the command has taken the first name.
enum class Replacement { Nothing, Folder, Pipe };

void PrintTo(Replacement replacement, std::ostream* out)
{
    *out << (replacement == Replacement::Nothing ? "gone" : replacement == Replacement::Folder ? "folder" : "pipe");
}

const Replacement Replacements[] = {Replacement::Nothing, Replacement::Folder,
#ifndef _WIN32
                                    Replacement::Pipe
#endif
};

class ChangingList : public FakeFileList {
public:
    ChangingList(fs::path folder, std::vector<Entry> entries, Replacement replacement)
        : FakeFileList(std::move(folder), std::move(entries)), replacement_(replacement) {}

    std::string text(int index) const override
    {
        if (index == 0 && ++firstReads_ == 2) {
            const fs::path victim = folder() / entries_.at(1).name;
            fs::remove(victim);
            if (replacement_ == Replacement::Folder)
                fs::create_directory(victim);
#ifndef _WIN32
            // A pipe with no writer: opening it for reading must not wait for one.
            if (replacement_ == Replacement::Pipe)
                ::mkfifo(victim.c_str(), 0644);
#endif
        }
        return FakeFileList::text(index);
    }

private:
    Replacement replacement_;
    mutable int firstReads_ = 0;
};

struct VanishCase {
    const char* what;
    std::function<void(WindowContext&)> command;
    std::vector<std::string> names;
    const char* reported;
};

void PrintTo(const VanishCase& c, std::ostream* out) { *out << c.what; }

class Vanishing : public testing::TestWithParam<std::tuple<VanishCase, Replacement>> {};

TEST_P(Vanishing, TheGoneFileIsReportedAndTheRestDone)
{
    const auto& [c, replacement] = GetParam();
    TempFolder folder;
    for (const std::string& name : c.names)
        folder.write(name, concat({standardStream(5000), tagRecord()}));
    std::vector<FakeFileList::Entry> entries;
    for (const std::string& name : c.names)
        entries.push_back({name, true});
    ChangingList list(folder.path(), entries, replacement);
    const Outcome outcome = runCommand(c.command, folder.path(), c.names, &list);
    EXPECT_TRUE(mentions(outcome, c.reported)) << joined(outcome);
    EXPECT_EQ(fs::is_directory(folder / c.names[1]), replacement == Replacement::Folder)
        << "the folder is left where it is";
    EXPECT_EQ(fs::is_fifo(folder / c.names[1]), replacement == Replacement::Pipe) << "the pipe is left where it is";
    for (const std::string& name : folder.names())
        EXPECT_FALSE(isTemporaryName(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Vanishing, testing::Combine(testing::Values(
    VanishCase{"Convert", Convert, {"a.mp3", "b.mp3"}, "Cannot open: b.mp3"},
    VanishCase{"to Mp3", ToMp3, {"a.wav", "b.wav"}, "Cannot open: b.wav"},
    VanishCase{"Set Tag", SetTag, {"a.mp3", "b.mp3"}, "Cannot tag: b.mp3"},
    VanishCase{"Remove !", RemoveExcl, {"a!.mp3", "b!.mp3"}, "Cannot rename: b!.mp3"}),
    testing::ValuesIn(Replacements)));

// --- Names ------------------------------------------------------------------------

struct NameCase {
    const char* what;
    std::string base;  // ends in "!" so that Remove ! has work
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class Names : public testing::TestWithParam<NameCase> {};

TEST_P(Names, EveryCommandReachesTheFile)
{
    if (!nameCanBeMade(GetParam().base))
        GTEST_SKIP() << NoSuchName;
    const std::string mp3 = GetParam().base + ".mp3";
    const std::string wav = GetParam().base + ".wav";
    TempFolder root;
    const fs::path album = root.path() / "Artist" / "Album";
    fs::create_directories(album);
    const Bytes stream = standardStream(20'000);
    root.write("Artist/Album/" + mp3, stream);

    Outcome outcome = runCommand(Convert, album, {mp3});
    EXPECT_EQ(outcome.report, std::vector<std::string>{"information: Conversion completed"});
    EXPECT_EQ(root.read("Artist/Album/" + wav), wrapped(stream));

    fs::remove(album / pathFromUtf8(mp3));
    outcome = runCommand(ToMp3, album, {wav});
    EXPECT_EQ(outcome.report, std::vector<std::string>{"information: Conversion completed"});
    EXPECT_EQ(root.read("Artist/Album/" + mp3), stream);

    outcome = runCommand(SetTag, album, {mp3});
    EXPECT_EQ(outcome.report, std::vector<std::string>{std::string(messages::TagsInserted)});
    EXPECT_EQ(fs::file_size(album / pathFromUtf8(mp3)), stream.size() + 128);

    outcome = runCommand(CreateM3u, album, {mp3});
    EXPECT_EQ(outcome.report, std::vector<std::string>{std::string(messages::M3uWritten)});
    // As other programs of the system read names: the ANSI code page on Windows.
    EXPECT_EQ(root.read("Artist/Album/Album.m3u"), bytesOf(narrowName(pathFromUtf8(mp3)) + "\r\n"));

    // The editor: a pair of the two files, cut and joined under a short name.
    {
        FilePair pair;
        const PairLoadResult load = pair.load(album, mp3, wav);
        ASSERT_TRUE(load.loaded) << load.error;
        CopyBuffer buffer = makeCopyBuffer();
        EXPECT_TRUE(runJoin(pair, "joined", false, buffer).succeeded());
        EXPECT_TRUE(runCut(pair, "cut", " 0:00,500", buffer).succeeded());
        // A name built from both base names may be too long for the file system: then it is said so.
        const EditOutcome both = runJoin(pair, pair.outputBaseName(), false, buffer);
        EXPECT_TRUE(both.succeeded() || both.error.find("Cannot write: ") == 0) << both.error;
    }

    outcome = runCommand(RemoveExcl, album, {mp3});
    const std::string unmarked = GetParam().base.substr(0, GetParam().base.size() - 1) + ".mp3";
    EXPECT_TRUE(outcome.report.size() == 1 && outcome.report[0] == messages::ExclRemoved) << joined(outcome);
    EXPECT_TRUE(fs::exists(album / pathFromUtf8(unmarked)));

    for (const auto& entry : fs::recursive_directory_iterator(root.path()))
        EXPECT_FALSE(isTemporaryName(entry.path().filename().string())) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Cases, Names, testing::Values(
    NameCase{"spaces", "  two  spaces !"},
    NameCase{"composed accent", "caf\xC3\xA9 !"},
    NameCase{"decomposed accent", "cafe\xCC\x81 !"},
    NameCase{"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E!"},
    NameCase{"not UTF-8", "bad\xE9\xFF name!"},
    NameCase{"255 bytes", std::string(250, 'n') + "!"}),
    [](const testing::TestParamInfo<NameCase>& info) { return "Case" + std::to_string(info.index); });

// --- Huge files, made sparse ------------------------------------------------------

constexpr std::int64_t Giga2 = std::int64_t{1} << 31;
constexpr std::int64_t Giga4 = std::int64_t{1} << 32;
const std::int64_t HugeSizes[] = {Giga2 - 1, Giga2, Giga4 - 1, Giga4, Giga4 + 1};

// A file of `size` bytes that starts with `start` and holds nothing on disk beyond it.
void makeSparse(const fs::path& path, const Bytes& start, std::int64_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(start.data()),
                                                 static_cast<std::streamsize>(start.size()));
    fs::resize_file(path, static_cast<std::uintmax_t>(size));
}

class HugeFiles : public testing::TestWithParam<std::int64_t> {};

TEST_P(HugeFiles, AreMeasuredAndRefusedWithoutBeingCopied)
{
    const std::int64_t size = GetParam();
    TempFolder folder;
    makeSparse(folder / "huge.mp3", standardStream(16), size);
    makeSparse(folder / "huge.wav", wrapped(standardStream(16)), size);

    // Only the sizes that cannot fit a header: the others would copy gigabytes.
    if (!fitsWaveHeader(size + 72, 0)) {
        const Outcome convert = runCommand(Convert, folder.path(), {"huge.mp3"});
        EXPECT_TRUE(mentions(convert, messages::tooLarge("huge.mp3"))) << joined(convert);
    }

    // The header of a complete wrapped file of this length.
    {
        File file = File::open(folder / "huge.wav", File::Mode::ReadWrite);
        ASSERT_TRUE(UpdateWaveHeader(file));
        file.close();
        Bytes header(72);
        std::ifstream(folder / "huge.wav", std::ios::binary)
            .read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(header.size()));
        EXPECT_EQ(littleEndian32At(header, 4), static_cast<std::uint32_t>(size - 8));
        EXPECT_EQ(littleEndian32At(header, 68), static_cast<std::uint32_t>(size - 72));
    }

    // The editor shows the length, and refuses a join that would not fit.
    FilePair pair;
    const PairLoadResult load = pair.load(folder.path(), "huge.mp3", "huge.wav");
    ASSERT_TRUE(load.loaded) << load.error;
    EXPECT_EQ(pair.file(0)->milliseconds(LengthKind::ByteRate), size / 16);
    CopyBuffer buffer = makeCopyBuffer();
    // Only joins that cannot fit: the others would copy gigabytes.
    const std::int64_t joinedLength = 72 + size + (size - 72 - 6);
    if (!fitsWaveHeader(joinedLength, 0)) {
        EXPECT_EQ(runJoin(pair, "joined", false, buffer).error, messages::tooLarge("joined.wav"));
    }
    // A cut 1 ms in leaves all but 16 bytes to the second part.
    if (!fitsWaveHeader(size + 72 + 6 - 16, 0)) {
        EXPECT_EQ(runCut(pair, "cut", " 0:00,001", buffer).error, messages::tooLarge("cut2.wav"));
    }
    pair.close();

    // A tag goes at the end, however far away that is.
    const Outcome tag = runCommand(SetTag, folder.path(), {"huge.mp3"});
    EXPECT_EQ(tag.report, std::vector<std::string>{std::string(messages::TagsInserted)});
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(folder / "huge.mp3")), size + 128);
    for (const std::string& name : folder.names())
        EXPECT_FALSE(isTemporaryName(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeFiles, testing::ValuesIn(HugeSizes));

// --- Bytes that only look like something -----------------------------------------

TEST(LookAlikes, AStreamEndingInTagBytesKeepsEveryByteThroughAWrapAndBack)
{
    TempFolder folder;
    Bytes stream = standardStream(10'000);
    std::memcpy(stream.data() + stream.size() - 128, "TAG", 3);
    folder.write("chance.mp3", stream);
    runCommand(Convert, folder.path(), {"chance.mp3"});
    const Bytes wrappedFile = folder.read("chance.wav");
    // The last 128 bytes count as a tag, as they would for any other program.
    EXPECT_EQ(littleEndian32At(wrappedFile, 68), stream.size() - 128);
    fs::remove(folder / "chance.mp3");
    runCommand(ToMp3, folder.path(), {"chance.wav"});
    EXPECT_EQ(folder.read("chance.mp3"), stream);
}

Bytes riffWithSizes(std::uint32_t riffSize, std::uint32_t formatSize, std::uint32_t dataSize, const Bytes& data)
{
    Bytes file = wrapped(data);
    for (int i = 0; i < 4; ++i) {
        file[4 + i] = std::byte(static_cast<unsigned char>(riffSize >> (8 * i)));
        file[16 + i] = std::byte(static_cast<unsigned char>(formatSize >> (8 * i)));
        file[68 + i] = std::byte(static_cast<unsigned char>(dataSize >> (8 * i)));
    }
    return file;
}

TEST(LookAlikes, SizesPointingPastTheEndAreNotTrusted)
{
    const Bytes stream = standardStream(3'000);
    TempFolder folder;
    // Data and RIFF sizes past the end: the data are what the file holds.
    folder.write("long.wav", riffWithSizes(0xFFFFFFFF, 32, 0xFFFFFFF0, stream));
    // A format chunk that claims the rest of the 4 GB: no data chunk is found.
    folder.write("lost.wav", riffWithSizes(100, 0xFFFFFFFF, 3000, stream));

    const Outcome outcome = runCommand(ToMp3, folder.path(), {"long.wav", "lost.wav"});
    EXPECT_EQ(folder.read("long.mp3"), stream);
    EXPECT_TRUE(mentions(outcome, messages::notStandard("lost.wav"))) << joined(outcome);
    EXPECT_FALSE(folder.exists("lost.mp3"));

    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "long.wav", {}).loaded);
    EXPECT_EQ(pair.file(0)->milliseconds(LengthKind::ByteRate), 3'000 / 16);
    CopyBuffer buffer = makeCopyBuffer();
    ASSERT_TRUE(runCut(pair, "part", " 0:00,100", buffer).succeeded());
    EXPECT_EQ(folder.read("part1.wav"), wrapped(slice(stream, 0, 1600)));
    EXPECT_EQ(folder.read("part2.wav"), wrapped(concat({frameStart(), slice(stream, 1600)})));
    EXPECT_EQ(pair.load(folder.path(), "lost.wav", {}).error, messages::notLayer3Mp3("lost.wav", "no MPEG audio frame"));
}

}  // namespace

namespace {

// --- Outputs that are inputs under another name -----------------------------------

struct SameNameCase {
    const char* baseName;
    const char* refused;  // the name in the box; empty when the output is another file
};

void PrintTo(const SameNameCase& c, std::ostream* out) { *out << '"' << c.baseName << '"'; }

class OutputNames : public testing::TestWithParam<SameNameCase> {};

TEST_P(OutputNames, NeverReplaceALoadedFile)
{
    TempFolder folder;
    const Bytes input = wrapped(standardStream(20'000));
    folder.write("s1.wav", input);
    const std::string baseName = GetParam().baseName;
    if (baseName.starts_with("here/")) {
        if (!symbolicLinksAllowed())
            GTEST_SKIP() << NoSymbolicLinks;
        fs::create_directory_symlink(folder.path(), folder / "here");
    }
    // Where names that differ in case name one file, as on Windows, "S" is "s".
    const bool caseBlind = fs::exists(folder / "S1.WAV");
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "s1.wav", {}).loaded);
    CopyBuffer buffer = makeCopyBuffer();
    const EditOutcome outcome = runCut(pair, GetParam().baseName, " 0:00,100", buffer);
    if (*GetParam().refused || caseBlind) {
        const std::string refused = *GetParam().refused ? GetParam().refused : GetParam().baseName + std::string("1.wav");
        EXPECT_EQ(outcome.error, messages::wouldOverwriteLoadedFile(refused));
    } else {
        EXPECT_TRUE(outcome.succeeded()) << outcome.error;
    }
    EXPECT_EQ(folder.read("s1.wav"), input);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputNames, testing::Values(
    SameNameCase{"./s", "./s1.wav"},
    SameNameCase{"here/s", "here/s1.wav"},
    // Names differ in case on most POSIX file systems: another file.
    SameNameCase{"S", ""}));

}  // namespace
