// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A program killed at any moment of a large command: every input stays as
// it was, every output is complete or absent (an earlier one whole), and
// once the folder is listed again nothing of the killed run is left.
#include "commands/convert/conversion.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "files/faults.h"
#include "files/folderlisting.h"
#include "files/recovery.h"
#include "files/temporaryname.h"
#include "folderstate.h"
#include "killpoint.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#ifndef _WIN32

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>
#include <csignal>
#include <functional>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

// Runs Convert, Cut and Join in forked child processes, ends them with SIGKILL and judges what is
// left by comparing folder snapshots. A clean run first supplies the snapshots before and after
// the command; each killed run then starts from an identical folder, goes through recoverFolder
// and must match one of the two, name by name. KilledRun kills at random times within the measured
// duration, while KilledCut replays a recorded sequence of file calls and kills at chosen ones. In
// both, the child must be dead before the folder is recovered.
constexpr std::size_t LargeInput = 8u << 20;
constexpr int KillsPerCase = 5;

// One command with the files its folder starts with. An earlier output is among the files, so that
// a kill can also show whether a replaced file survives.
struct KilledCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    std::function<bool(const fs::path& folder)> run;
    // Set, the child fails each request for an unnamed file, which tests the command's other way
    // of writing.
    bool withoutUnnamedFiles = false;
};

// Without this, GoogleTest would print the struct's raw bytes, pointers included, which differ
// from run to run.
void PrintTo(const KilledCase& c, std::ostream* out) { *out << c.name; }

bool runConvert(const fs::path& folder)
{
    CopyBuffer buffer = makeCopyBuffer();
    return wrapMp3(folder, "big.mp3", buffer).succeeded();
}

// At 16 bytes a millisecond, 5:00,000 lies 4,800,000 bytes in. A stream of LargeInput (8,388,608)
// bytes therefore leaves about 3.6 million for the second part, and both outputs are large.
bool runCutCase(const fs::path& folder)
{
    FilePair pair;
    CopyBuffer buffer = makeCopyBuffer();
    return pair.load(folder, "big.mp3", {}).loaded && runCut(pair, "part", " 5:00,000", buffer).succeeded();
}

bool runJoinCase(const fs::path& folder)
{
    FilePair pair;
    CopyBuffer buffer = makeCopyBuffer();
    return pair.load(folder, "big.mp3", "other.mp3").loaded && runJoin(pair, "joined", false, buffer).succeeded();
}

std::vector<KilledCase> killedCases()
{
    const Bytes earlier = bytesOf("an earlier output");
    std::vector<KilledCase> cases = {
        {"Convert", {{"big.mp3", standardStream(LargeInput)}, {"big.wav", earlier}}, &runConvert},
        {"Cut", {{"big.mp3", standardStream(LargeInput)}, {"part1.wav", earlier}}, &runCutCase},
        {"Join", {{"big.mp3", standardStream(LargeInput)}, {"other.mp3", standardStream(LargeInput / 2)},
                  {"joined.wav", earlier}}, &runJoinCase},
    };
    // Taken before the loop because the loop appends to the same vector; testing cases.size()
    // there would never end.
    const std::size_t withUnnamed = cases.size();
    for (std::size_t i = 0; i < withUnnamed; ++i) {
        // A copy, not a reference: push_back may move the vector's elements.
        KilledCase named = cases[i];
        // The names follow the order of the list above, so a case added or moved there needs its
        // name changed here too.
        named.name = i == 0 ? "ConvertWithNamedTemporaries" : i == 1 ? "CutWithNamedTemporaries" : "JoinWithNamedTemporaries";
        named.withoutUnnamedFiles = true;
        cases.push_back(named);
    }
    return cases;
}

// Returns void because the ASSERT macros leave a function with a plain return.
void build(const fs::path& folder, const KilledCase& c)
{
    for (const auto& [name, bytes] : c.files) {
        std::FILE* out = std::fopen((folder / name).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
}

// Fails only the creation of unnamed files; every other call goes through untouched.
faults::Effect noUnnamedFiles(faults::Call call)
{
    return call == faults::Call::CreateUnnamed ? faults::Effect::Fail : faults::Effect::None;
}

// Starts the command in a child process; returns its process number.
pid_t start(const KilledCase& c, const fs::path& folder)
{
    std::cout.flush();
    const pid_t child = ::fork();
    // The child sets the hook in its own copy of the memory, so the parent's stays as it was. It
    // leaves through _exit, which keeps it from returning into the test and running the rest of it
    // a second time; status 0 means the command succeeded.
    if (child == 0) {
        if (c.withoutUnnamedFiles)
            faults::hook = &noUnnamedFiles;
        ::_exit(c.run(folder) ? 0 : 1);
    }
    return child;
}

}  // namespace

class KilledRun : public testing::TestWithParam<KilledCase> {};

TEST_P(KilledRun, LeavesEveryFileWholeAndNothingBehind)
{
    const KilledCase& c = GetParam();
    FolderSnapshot before, expected;
    std::chrono::duration<double> took{};
    {
        TempFolder clean;
        build(clean.path(), c);
        before = snapshot(clean.path());
        const auto began = std::chrono::steady_clock::now();
        int status = 0;
        ::waitpid(start(c, clean.path()), &status, 0);
        // Covers the fork and the wait as well as the command, so the random moments below span
        // the child's whole life.
        took = std::chrono::steady_clock::now() - began;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the command fails without a kill";
        expected = snapshot(clean.path());
    }

    long leftovers = 0;
    int completed = 0;
    // A fixed seed gives each case the same fractions of its run time. The actual moments still
    // vary with the measured duration.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> moment(0.0, took.count());
    for (int kill = 0; kill < KillsPerCase; ++kill) {
        TempFolder folder;
        build(folder.path(), c);
        const pid_t child = start(c, folder.path());
        const double at = moment(random);
        // The child may already have ended by now. Until waitpid collects it, its process number
        // stays taken, so the signal cannot reach another process; the wait also ensures that the
        // folder no longer changes when the snapshot is taken.
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        SCOPED_TRACE("killed after " + std::to_string(at * 1e3) + " ms of " + std::to_string(took.count() * 1e3));

        const FolderSnapshot killed = snapshot(folder.path());
        // Counted before recoverFolder, which is expected to remove them. The figure is only
        // reported, since a kill may come too early or too late to leave any.
        leftovers += std::count_if(killed.begin(), killed.end(), [](const auto& entry) { return isTemporaryName(entry.first); });
        recoverFolder(folder.path());
        const FolderSnapshot after = snapshot(folder.path());
        completed += after == expected;
        // The union of all three snapshots, so that a file which vanished is checked as well as
        // one that appeared.
        std::set<std::string> names;
        for (const FolderSnapshot* shot : std::initializer_list<const FolderSnapshot*>{&before, &expected, &after})
            for (const auto& [name, state] : *shot)
                names.insert(name);
        for (const std::string& name : names) {
            // A Cut killed between its two renames keeps the earlier first part
            // under a hidden name rather than lose what may be its only copy.
            const auto earlierFirstPart = before.find("part1.wav");
            if (name.find(KeptAsideMark) != std::string::npos && earlierFirstPart != before.end()
                && after.count(name) && after.at(name) == earlierFirstPart->second)
                continue;
            EXPECT_FALSE(isTemporaryName(name) && after.count(name)) << "left behind: " << name;
            // An absent file gives an empty optional, which makes absence a state like any other:
            // part2.wav, missing before a Cut, may be missing afterwards or equal the clean run's,
            // but not be half written.
            const auto state = [&](const FolderSnapshot& shot) {
                const auto found = shot.find(name);
                return found == shot.end() ? std::optional<FileState>() : std::optional<FileState>(found->second);
            };
            EXPECT_TRUE(state(after) == state(before) || state(after) == state(expected))
                << name << " is neither as it was nor complete";
        }
    }
    std::cout << "[ figures  ] " << c.name << ": a run takes " << static_cast<int>(took.count() * 1e3) << " ms; of "
              << KillsPerCase << " kills " << completed << " came after the end; " << leftovers
              << " temporary files were left and removed by the listing\n";
}

// The generator's names must be unique and hold only letters, digits and underscores, or
// GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(Commands, KilledRun, testing::ValuesIn(killedCases()),
                         [](const testing::TestParamInfo<KilledCase>& info) { return info.param.name; });

#endif

#ifndef _WIN32

namespace {

// Every name of the three snapshots that is neither as it was nor as the
// command leaves it, or a hidden file left behind.
std::vector<std::string> brokenPromises(const FolderSnapshot& before, const FolderSnapshot& expected,
                                        const FolderSnapshot& after)
{
    std::set<std::string> names;
    for (const FolderSnapshot* shot : std::initializer_list<const FolderSnapshot*>{&before, &expected, &after})
        for (const auto& [name, state] : *shot)
            names.insert(name);
    const auto state = [](const FolderSnapshot& shot, const std::string& name) {
        const auto found = shot.find(name);
        return found == shot.end() ? std::optional<FileState>() : std::optional<FileState>(found->second);
    };
    std::vector<std::string> broken;
    for (const std::string& name : names) {
        // A temporary name is broken merely by being present; any other must match one of the two
        // snapshots. A file present in both but gone afterwards is reported, as its empty state
        // equals neither.
        if (isTemporaryName(name) ? after.count(name) != 0
                                  : state(after, name) != state(before, name) && state(after, name) != state(expected, name))
            broken.push_back(name);
    }
    return broken;
}

}  // namespace

// A Cut killed at each of its renames, the second one among them: once the
// folder is listed again both parts are new, or both are as they were, and
// nothing hidden is left.
TEST(KilledCut, AtEachRenameIsUndoneOrCompletedByTheNextListing)
{
    const Bytes earlier = bytesOf("an earlier output");
    for (const bool named : {false, true}) {
        // Hides the function of the same name and adds an earlier part2.wav, so both parts replace
        // an existing file.
        const auto build = [&](const TempFolder& folder) {
            folder.write("big.mp3", standardStream(LargeInput));
            folder.write("part1.wav", earlier);
            folder.write("part2.wav", bytesOf("an earlier second part"));
        };
        FolderSnapshot before, expected;
        std::vector<faults::Call> sequence;
        {
            TempFolder clean;
            build(clean);
            before = snapshot(clean.path());
            // An index into this sequence is later the moment of the kill, so the killed runs must
            // use the same folder contents and the same value of named.
            sequence = callsOf([&] { runCutCase(clean.path()); }, named);
            expected = snapshot(clean.path());
        }
        // Were the two equal, an undone Cut could not be told from a completed one.
        ASSERT_NE(before, expected);
        std::vector<int> moments = callsOfKind(sequence, faults::Call::Rename);
        for (const faults::Call also : {faults::Call::Link, faults::Call::Remove, faults::Call::Flush})
            for (const int moment : callsOfKind(sequence, also))
                moments.push_back(moment);
        // Guards against a test that passes without ever reaching the second rename.
        ASSERT_GE(callsOfKind(sequence, faults::Call::Rename).size(), 2u);
        int completed = 0;
        for (const int moment : moments) {
            // The next command may come while the killed run is still in
            // the process table, ended but not yet reaped.
            for (const bool reaped : {true, false}) {
                TempFolder folder;
                build(folder);
                // The returned process must be reaped exactly once: before the recovery when
                // reaped is true, after it otherwise.
                const int killed = runKilledAtUnreaped(moment, [&] { runCutCase(folder.path()); }, named);
                if (reaped)
                    reap(killed);
                recoverFolder(folder.path());
                if (!reaped)
                    reap(killed);
                const FolderSnapshot after = snapshot(folder.path());
                completed += after == expected;
                EXPECT_EQ(brokenPromises(before, expected, after), std::vector<std::string>{})
                    << (named ? "named temporaries, " : "") << (reaped ? "" : "not yet reaped, ") << "killed at call "
                    << moment << " (" << callName(sequence[static_cast<std::size_t>(moment)]) << ")";
            }
        }
        // Doubled because each moment is tried both reaped and unreaped: 6 moments make 12 kills.
        std::cout << "[ figures  ] Cut" << (named ? " with named temporaries" : "") << ": " << 2 * moments.size()
                  << " kills at renames, links, removals and flushes (half not yet reaped at the listing); "
                  << completed << " completed\n";
    }
}

#endif
