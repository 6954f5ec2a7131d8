// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a killed run leaves in a folder is put right by the next command that
// writes there, which says so, and by nothing else: a command that only
// reads, and every dry run, leaves the folder exactly as it found it, its
// journals and temporary files included.
#include "clirunner.h"
#include "folderstate.h"
#include "childprocess.h"
#include "testsupport.h"

#include "files/digest.h"
#include "files/journalrecord.h"
#include "files/temporaryname.h"

#include <gtest/gtest.h>

#ifdef __linux__

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

constexpr std::size_t StreamLength = 32'000;  // two seconds of a standard stream
constexpr std::size_t TagLength = 128;
const fs::path Album = fs::path("Band") / "Live";

std::string hiddenName(std::string_view mark)
{
    return temporaryNameStart(endedProcess()) + std::string(mark) + "1";
}

void writeJournal(const fs::path& folder, const JournalRecord& record)
{
    writeFile(folder / hiddenName(JournalMark), bytesOf(renderJournal(record)));
}

struct Leftover {
    const char* name;
    // Plants a killed run's leftovers in the album folder.
    std::function<void(const fs::path& folder)> plant;
    // What a command that writes there says of it on standard error.
    Lines recoveryLines;
};

void PrintTo(const Leftover& leftover, std::ostream* out) { *out << leftover.name; }

const std::vector<Leftover>& leftovers()
{
    static const std::vector<Leftover> all{
        {"AppendedTag",
         [](const fs::path& folder) {
             const Bytes stream = standardStream(StreamLength);
             writeFile(folder / "02 Grown.mp3", concat({stream, Bytes(TagLength, std::byte{0})}));
             const Bytes tag = tagRecord("Grown");
             JournalRecord record;
             record.command = JournalCommand::SetTag;
             record.growths.push_back({"02 Grown.mp3", StreamLength, StreamLength + TagLength,
                                       blockDigestsOf(StreamLength, tag.data(), tag.size())});
             writeJournal(folder, record);
         },
         {"Put back after an interrupted Set Tag: 1 file"}},
        {"OverwriteInPlace",
         [](const fs::path& folder) {
             const Bytes before = concat({standardStream(StreamLength), tagRecord("Before")});
             const Bytes after = concat({standardStream(StreamLength), tagRecord("After")});
             writeFile(folder / "02 Over.mp3", after);
             const std::int64_t at = StreamLength;
             JournalRecord record;
             record.command = JournalCommand::SetTag;
             record.overwrites.push_back({"02 Over.mp3", StreamLength + TagLength, StreamLength + TagLength,
                                          {{at, Bytes(before.begin() + at, before.end())}}, {}});
             record.overwrites.back().written = writtenAs({{at, Bytes(after.begin() + at, after.end())}});
             writeJournal(folder, record);
         },
         {"Put back after an interrupted Set Tag: 1 file"}},
        {"RenameOfAnEarlierVersion",
         [](const fs::path& folder) {
             writeFile(folder / "03 Rain!.mp3", standardStream(StreamLength));
             writeFile(folder / "03 Rain.mp3", {});
             writeFile(folder / hiddenName(IntentRecordMark),
                       bytesOf("kelbrin intent record 1\nrename 12:03 Rain!.mp3 11:03 Rain.mp3\nend\n"));
         },
         {"Put back after an interrupted run: 1 file"}},
        {"PairKeptAside",
         [](const fs::path& folder) {
             const std::string kept = temporaryNameStart(endedProcess()) + std::string(KeptAsideMark) + "1";
             writeFile(folder / kept, standardStream(StreamLength));
             JournalRecord record;
             record.command = JournalCommand::Cut;
             record.pairs.push_back({"Part1.mp3", kept, "Part2.mp3", 1, 2});
             writeJournal(folder, record);
         },
         {"Put back after an interrupted Cut: 1 file"}},
        {"StaleTemporary",
         [](const fs::path& folder) { writeFile(folder / hiddenName("abcdefgh"), standardStream(StreamLength)); },
         {}},
    };
    return all;
}

// Everything below `root` as a command could change it: names, bytes, modes,
// and when each entry, the folders included, last had its bytes, names or
// links changed.
struct TreeState {
    FolderSnapshot files;
    std::map<std::string, std::int64_t> changeTimes;
    bool operator==(const TreeState&) const = default;
};

TreeState stateOf(const fs::path& root)
{
    TreeState state{snapshot(root), {}};
    const auto note = [&state, &root](const fs::path& path) {
        struct stat info {};
        ::lstat(path.c_str(), &info);
        state.changeTimes[fs::relative(path, root).string()] = info.st_ctim.tv_sec * 1'000'000'000LL + info.st_ctim.tv_nsec;
    };
    note(root);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        note(entry.path());
    return state;
}

struct Planted {
    TempFolder tree;
    explicit Planted(const Leftover& leftover)
    {
        fs::create_directories(tree.path() / Album);
        writeFile(tree.path() / Album / "01 Intro.mp3", standardStream(StreamLength));
        leftover.plant(tree.path() / Album);
        // Change times move on with the system's clock tick: a write right
        // after planting would otherwise keep the time that planting left.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

class ReadOnlyCommand : public testing::TestWithParam<Leftover> {};

}  // namespace

TEST_P(ReadOnlyCommand, WritesNothingWhereAKilledRunLeftSomething)
{
    const std::vector<Lines> commands{
        {"show", "-r", "Band"},
        {"show", "Band/Live/01 Intro.mp3"},
        {"length", "-r", "Band"},
        {"length", "Band/Live"},
        {"tag", "-n", "-r", "Band"},
        {"tag", "-n", "Band/Live/01 Intro.mp3"},
        {"convert", "-n", "Band/Live"},
        {"to-mp3", "-n", "Band/Live"},
        {"m3u", "-n", "Band/Live"},
        {"remove-mark", "-n", "-r", "Band"},
        {"cut", "-n", "Band/Live/01 Intro.mp3", "0:01"},
        {"join", "-n", "Band/Live/01 Intro.mp3", "Band/Live/01 Intro.mp3"},
    };
    Planted planted(GetParam());
    const TreeState before = stateOf(planted.tree.path());
    for (const Lines& command : commands) {
        const CliRun run = runCli(command, planted.tree.path());
        EXPECT_NE(run.exitCode, 2) << command[0] << ": " << run.err;
        EXPECT_TRUE(stateOf(planted.tree.path()) == before) << command[0] << " " << command[1] << " wrote";
        EXPECT_EQ(run.err.find("Put back"), std::string::npos) << run.err;
        // A dry run says that the run would first put right what a killed
        // run left (nothing to say of a temporary file); a read says nothing.
        const bool dryRun = std::find(command.begin(), command.end(), "-n") != command.end();
        EXPECT_EQ(run.err.find("Would first put right what an interrupted run left here") != std::string::npos,
                  dryRun && !GetParam().recoveryLines.empty())
            << command[0] << ": " << run.err;
    }
}

TEST_P(ReadOnlyCommand, AWritingCommandPutsRightFirstAndSaysSo)
{
    Planted planted(GetParam());
    const CliRun run = runCli({"m3u", "Band/Live"}, planted.tree.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Lines said = run.errLines();
    ASSERT_FALSE(said.empty());
    said.pop_back();  // the counts
    EXPECT_EQ(said, GetParam().recoveryLines) << run.err;
    for (const auto& entry : fs::directory_iterator(planted.tree.path() / Album))
        EXPECT_FALSE(entry.path().filename().string().starts_with(TemporaryNamePrefix)) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Leftovers, ReadOnlyCommand, testing::ValuesIn(leftovers()),
                         [](const testing::TestParamInfo<Leftover>& info) { return std::string(info.param.name); });

#endif
