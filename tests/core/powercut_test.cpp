// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The power goes at a moment of a command: the journal of the file system
// reaches the disk, data not yet flushed do not. On a small ext4 and XFS of
// their own (loop devices, so the test needs root), every command is cut at
// each of its flushes and renames and just after it returns; after the
// file system is mounted again every input is as it was, every output is
// complete or absent (an earlier one whole), and no temporary file shows.
#include "commands/convert/conversion.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "editor_fixtures.h"
#include "files/faults.h"
#include "files/folderlisting.h"
#include "files/recovery.h"
#include "folderstate.h"
#include "id3v2builder.h"
#include "commands/playlist/createm3u.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "testsupport.h"
#include "childprocess.h"

#include <gtest/gtest.h>

#ifdef __linux__

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

// The shutdown call of ext4 and XFS, and its flag that writes the journal
// but no data: what a power cut leaves on the disk.
constexpr unsigned long GoingDown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t FlushJournalOnly = 1;
// Neither the data nor the journal: only what was flushed before survives.
constexpr std::uint32_t FlushNothing = 2;

constexpr std::size_t LargeInput = 4u << 20;

using Run = std::function<void(const fs::path& folder)>;

struct PowerCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;
    Run run;
    std::uint32_t shutdown = FlushJournalOnly;
    // Cut also between the writes, not only at flushes and renames.
    bool atEveryWrite = false;
    // Cut only once the command has returned.
    bool afterwardsOnly = false;
    // Cuts, besides those at chosen calls, at moments drawn at random over
    // the command's run, as a real power cut comes.
    int randomCuts = 0;
};

void batchOf(const fs::path& folder, const std::vector<std::string>& names, const std::function<void(WindowContext&)>& command)
{
    std::vector<FakeFileList::Entry> entries;
    for (const std::string& name : names)
        entries.push_back({name, true});
    FakeFileList list(folder, entries);
    FakeStatusLog log;
    FakePrompts prompts;
    WindowContext context{list, log, prompts};
    command(context);
}

constexpr int UntaggedFileCount = 16;
constexpr int MarkedFileCount = 40;

using Files = std::vector<std::pair<std::string, Bytes>>;

// Sizes that put the end of the file, and so the tag, anywhere in a block.
Files untaggedFiles()
{
    Files files;
    for (int i = 0; i < UntaggedFileCount; ++i)
        files.push_back({"0" + std::to_string(i) + " song.mp3", standardStream(20'000 + 1'000 * i + 61 * i)});
    return files;
}

Files markedFiles()
{
    Files files;
    for (int i = 0; i < MarkedFileCount; ++i)
        files.push_back({"song " + std::to_string(i) + "!.mp3", bytesOf("song " + std::to_string(i))});
    return files;
}

std::vector<std::string> namesOf(const Files& files)
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files)
        names.push_back(name);
    return names;
}

std::vector<PowerCase> powerCases()
{
    const Bytes earlier = bytesOf("an earlier output");
    const Bytes large = standardStream(LargeInput);
    const TagInputs tag{.artist = "Artist", .album = "Album", .year = "2024", .comment = "c"};
    return {
        {"Convert", {{"a.mp3", large}, {"b.mp3", standardStream(LargeInput / 2)}, {"b.wav", earlier}},
         [](const fs::path& f) { batchOf(f, {"a.mp3", "b.mp3"}, [](WindowContext& c) { runConvert(c); }); }},
        {"ToMp3", {{"a.wav", wrapped(large)}, {"a.mp3", earlier}},
         [](const fs::path& f) { batchOf(f, {"a.wav"}, [](WindowContext& c) { runToMp3(c); }); }},
        {"Cut", {{"a.mp3", large}, {"part1.wav", earlier}},
         [](const fs::path& f) {
             FilePair pair;
             CopyBuffer buffer = makeCopyBuffer();
             if (pair.load(f, "a.mp3", {}).loaded)
                 runCut(pair, "part", " 1:00,000", buffer);
         }},
        {"Join", {{"a.mp3", large}, {"b.mp3", standardStream(LargeInput / 2)}, {"joined.wav", earlier}},
         [](const fs::path& f) {
             FilePair pair;
             CopyBuffer buffer = makeCopyBuffer();
             if (pair.load(f, "a.mp3", "b.mp3").loaded)
                 runJoin(pair, "joined", false, buffer);
         }},
        {"SetTag", {{"a.mp3", large}, {"b.mp3", concat({standardStream(9'000), tagRecord()})},
                    {"c.mp3", concat({id3v2TagOf({3, {{"TIT2", latin1Text("Old")}}, 512}), standardStream(9'000)})},
                    {"d.mp3", concat({id3v2TagOf({4, {{"TIT2", latin1Text("Old")}}, 0}), standardStream(9'000)})}},
         [tag](const fs::path& f) {
             batchOf(f, {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}, [tag](WindowContext& c) { runSetTag(c, tag); });
         }},
        {"CreateM3u", {{"a.mp3", large}, {"b.mp3", large}, {"album.m3u", earlier}},
         [](const fs::path& f) { batchOf(f, {"a.mp3", "b.mp3"}, [](WindowContext& c) { runCreateM3u(c, "Artist"); }); }},
        // A tag that lengthens a file: the length may reach the journal
        // before the bytes do, and leave zeros where the tag should be.
        {"SetTagOverUntaggedFiles", untaggedFiles(),
         [tag](const fs::path& f) { batchOf(f, namesOf(untaggedFiles()), [tag](WindowContext& c) { runSetTag(c, tag); }); },
         FlushJournalOnly, true, false, 24},
        {"SetTagOverUntaggedFilesNothingFlushed", untaggedFiles(),
         [tag](const fs::path& f) { batchOf(f, namesOf(untaggedFiles()), [tag](WindowContext& c) { runSetTag(c, tag); }); },
         FlushNothing, true, false, 24},
        // Reported done, so on the disk, though the power goes at once.
        {"RemoveExclNothingFlushed", markedFiles(),
         [](const fs::path& f) { batchOf(f, namesOf(markedFiles()), [](WindowContext& c) { runRemoveExcl(c); }); },
         FlushNothing, false, true},
    };
}


// One file system in an image file, mounted in this process's own mount
// namespace (the mount goes with the process).
class LoopDisk {
public:
    LoopDisk(const fs::path& work, const std::string& type) : image_(work / (type + ".img")), mountPoint_(work / "mnt"), type_(type)
    {
        fs::create_directories(mountPoint_);
        // XFS wants 300 MiB at least; the image is sparse.
        fs::resize_file((std::ofstream(image_), image_), 320u << 20);
        const std::string make = type == "xfs" ? "mkfs.xfs -q -f " : "mkfs.ext4 -q -F ";
        made_ = shell(make + image_.string()) == 0;
    }
    bool made() const { return made_; }
    bool mount() { return shell("mount -t " + type_ + " -o loop " + image_.string() + " " + mountPoint_.string()) == 0; }
    bool unmount() { return ::umount2(mountPoint_.c_str(), 0) == 0; }
    fs::path folder() const { return mountPoint_ / "album"; }
    const fs::path& mountPoint() const { return mountPoint_; }

private:
    fs::path image_;
    fs::path mountPoint_;
    std::string type_;
    bool made_ = false;
};

struct Cut {
    int atCall = -1;   // -1: after the command returned
    int root = -1;
    std::uint32_t shutdown = FlushJournalOnly;
    int calls = 0;
    bool done = false;
};
Cut powerCut;

void cutThePower()
{
    std::uint32_t flags = powerCut.shutdown;
    ::ioctl(powerCut.root, GoingDown, &flags);
    powerCut.done = true;
}

faults::Effect cutAtCall(faults::Call)
{
    if (!powerCut.done && powerCut.calls++ == powerCut.atCall)
        cutThePower();
    return faults::Effect::None;
}

void build(const fs::path& folder, const PowerCase& c)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : c.files)
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ::sync();
}

std::optional<FileState> stateOf(const FolderSnapshot& shot, const std::string& name)
{
    const auto found = shot.find(name);
    return found == shot.end() ? std::nullopt : std::optional<FileState>(found->second);
}

// A power cut between the two renames of a Cut leaves the earlier first
// part under its hidden name, as the only copy of a file whose name the new
// part has taken: nothing is lost, and it is not removed, since a later run
// cannot tell it from a file that has not been put back.
bool isKeptEarlierFile(const std::optional<FileState>& kept, const FolderSnapshot& before, const FolderSnapshot& expected,
                       const FolderSnapshot& after)
{
    for (const auto& [name, state] : before)
        if (kept == state && stateOf(expected, name) != state && stateOf(after, name) == stateOf(expected, name))
            return true;
    return false;
}

// The moments to cut at: before each flush and rename the command makes
// (and each write, where asked), and after it returned.
std::vector<int> momentsOf(const std::vector<faults::Call>& sequence, const PowerCase& c)
{
    std::vector<int> moments;
    for (std::size_t n = 0; n < sequence.size() && !c.afterwardsOnly; ++n)
        if (sequence[n] == faults::Call::Flush || sequence[n] == faults::Call::Rename
            || (c.atEveryWrite && sequence[n] == faults::Call::Write))
            moments.push_back(static_cast<int>(n));
    moments.push_back(-1);
    return moments;
}

// Runs every case on one file system; returns the number of broken promises.
int checkOn(LoopDisk& disk, const std::vector<PowerCase>& cases)
{
    int problems = 0;
    for (const PowerCase& c : cases) {
        if (!disk.mount())
            return 1000;
        build(disk.folder(), c);
        const FolderSnapshot before = snapshot(disk.folder());
        std::vector<faults::Call> sequence;
        std::chrono::duration<double> took{};
        {
            FaultInjection counting(-1, faults::Effect::None);
            const auto began = std::chrono::steady_clock::now();
            c.run(disk.folder());
            took = std::chrono::steady_clock::now() - began;
            sequence = counting.sequence();
        }
        const FolderSnapshot expected = snapshot(disk.folder());
        const std::vector<int> moments = momentsOf(sequence, c);
        int changed = 0;
        // Looks at the folder after a cut, as the next run of the program would.
        const auto checkAfter = [&](const std::string& when, bool returned) {
            if (!disk.unmount() || !disk.mount())
                return false;
            recoverFolder(disk.folder());
            const FolderSnapshot after = snapshot(disk.folder());
            changed += after != before;
            // What a command has reported done is on the disk.
            if (returned && after != expected) {
                std::cerr << c.name << " cut after it returned: its work is not on the disk\n";
                ++problems;
            }
            std::set<std::string> names;
            for (const FolderSnapshot* shot : std::initializer_list<const FolderSnapshot*>{&before, &expected, &after})
                for (const auto& [name, state] : *shot)
                    names.insert(name);
            for (const std::string& name : names) {
                const std::string where = std::string(c.name) + " cut " + when + ": " + name;
                if (isTemporaryName(name)) {
                    if (after.count(name) && !isKeptEarlierFile(stateOf(after, name), before, expected, after)) {
                        std::cerr << where << " left behind\n";
                        ++problems;
                    }
                } else if (stateOf(after, name) != stateOf(before, name) && stateOf(after, name) != stateOf(expected, name)) {
                    std::cerr << where << " is neither as it was nor complete\n";
                    ++problems;
                }
            }
            return true;
        };
        for (const int moment : moments) {
            build(disk.folder(), c);
            // In a process of its own, which is gone when the folder is
            // looked at again, as after a real power cut.
            const pid_t child = ::fork();
            if (child == 0) {
                powerCut = {moment, ::open(disk.mountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), c.shutdown};
                faults::hook = &cutAtCall;
                c.run(disk.folder());
                if (!powerCut.done)
                    cutThePower();
                ::_exit(0);
            }
            ::waitpid(child, nullptr, 0);
            if (!checkAfter("at call " + std::to_string(moment), moment == -1))
                return problems + 1000;
        }
        std::mt19937 random(20261217);
        std::uniform_real_distribution<double> at(0.0, took.count());
        for (int cut = 0; cut < c.randomCuts; ++cut) {
            build(disk.folder(), c);
            const int root = ::open(disk.mountPoint().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const pid_t child = ::fork();
            if (child == 0) {
                c.run(disk.folder());
                ::_exit(0);
            }
            const double moment = at(random);
            std::this_thread::sleep_for(std::chrono::duration<double>(moment));
            std::uint32_t flags = c.shutdown;
            ::ioctl(root, GoingDown, &flags);
            ::close(root);
            ::waitpid(child, nullptr, 0);
            if (!checkAfter("after " + std::to_string(moment * 1e3) + " ms", false))
                return problems + 1000;
        }
        std::cout << "[ figures  ] " << c.name << ": " << moments.size() + c.randomCuts << " power cuts, " << changed
                  << " left the command's work on the disk\n";
        if (!disk.unmount())
            return problems + 1000;
    }
    return problems;
}

class PowerCut : public testing::TestWithParam<std::string> {};

TEST_P(PowerCut, LeavesEveryFileWholeOnTheDisk)
{
    const std::string type = GetParam();
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of its own needs root";
    if (shell("command -v mkfs." + type) != 0)
        GTEST_SKIP() << "mkfs." << type << " is not installed";
    if (!fs::exists("/dev/loop-control"))
        GTEST_SKIP() << "no loop devices here";
    TempFolder work;
    const int code = inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return ChildSkipped;
        LoopDisk disk(work.path(), type);
        if (!disk.made() || !disk.mount())
            return ChildSkipped;
        if (!disk.unmount())
            return 1;
        return checkOn(disk, powerCases()) == 0 ? 0 : 1;
    });
    if (code == ChildSkipped)
        GTEST_SKIP() << "no " << type << " on a loop device here (no mount namespace, loop device or kernel support)";
    EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PowerCut, testing::Values("ext4", "xfs"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

#endif
