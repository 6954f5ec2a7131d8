// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A real exFAT through FUSE, as USB sticks and memory cards often are: no
// rename that refuses to replace (EINVAL), no hard links (EPERM), no files
// without a name. Needs root, a loop device and the exFAT tools.
#include "commands/convert/conversion.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "files/folderlisting.h"
#include "files/recovery.h"
#include "files/faults.h"
#include "folderstate.h"
#include "killpoint.h"
#include "commands/rename/removesuffix.h"
#include "testsupport.h"
#include "childprocess.h"

#include <gtest/gtest.h>

#ifdef __linux__

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>

#include <sys/mount.h>
#include <unistd.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;


// The image on a loop device, mounted below `work` for as long as it lives.
class ExfatMount {
public:
    // Each step needs the one before it, so the first failure returns early and leaves mounted_
    // false, which the tests take as a reason to skip.
    explicit ExfatMount(const fs::path& work) : mountPoint_(work / "stick")
    {
        const fs::path image = work / "stick.img";
        fs::create_directories(mountPoint_);
        // The comma expression first creates an empty file, since resize_file needs one that
        // exists, then stretches it to 64 << 20 = 67,108,864 bytes without writing data.
        fs::resize_file((std::ofstream(image), image), 64u << 20);
        if (shell("mkfs.exfat " + image.string()) != 0)
            return;
        // A pipe is needed here because losetup prints the name of the device it picked, and that
        // name is used for the mount and the detach.
        std::FILE* attach = ::popen(("losetup -f --show " + image.string() + " 2>/dev/null").c_str(), "r");
        char device[64] = {};
        if (attach == nullptr)
            return;
        // The answer is kept before pclose, after which the stream may no longer be read. No line
        // at all means that no device was attached.
        const bool attached = std::fgets(device, sizeof device, attach) != nullptr;
        ::pclose(attach);
        if (!attached)
            return;
        // Cuts the line end, so "/dev/loop0\n" becomes "/dev/loop0". The member is set before the
        // mount is tried, so the destructor detaches the device even when mounting fails.
        device_ = std::string(device, std::strcspn(device, "\n"));
        mounted_ = shell("mount.exfat-fuse " + device_ + " " + mountPoint_.string()) == 0;
    }
    // Undoes the constructor in reverse, because a device still in use by a mount cannot be let
    // go. Each half runs only if its step succeeded.
    ~ExfatMount()
    {
        if (mounted_)
            ::umount2(mountPoint_.c_str(), 0);
        if (!device_.empty())
            shell("losetup -d " + device_);
    }
    // A copy would unmount and detach the same device a second time.
    ExfatMount(const ExfatMount&) = delete;
    ExfatMount& operator=(const ExfatMount&) = delete;

    bool mounted() const { return mounted_; }
    const fs::path& folder() const { return mountPoint_; }

private:
    fs::path mountPoint_;
    std::string device_;
    bool mounted_ = false;
};

// Replaces what the path held. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the next step looks at it.
void write(const fs::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty, so comparing it with non-empty content fails rather
// than throws.
Bytes read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytesOf(text);
}

}  // namespace

// Three commands run one after another on the same mount, and the closing list of names depends on
// all of them having run.
TEST(ExfatThroughFuse, RenamesCutsAndReplacesWithoutHardLinks)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of its own needs root";
    if (shell("command -v mkfs.exfat && command -v mount.exfat-fuse") != 0)
        GTEST_SKIP() << "the exFAT tools (exfatprogs, exfat-fuse) are not installed";
    // Declared before the mount so that it is destroyed after it: the image and the mount point
    // must outlive the unmount.
    TempFolder work;
    ExfatMount stick(work.path());
    if (!stick.mounted())
        GTEST_SKIP() << "no loop device or FUSE here";
    const fs::path& folder = stick.folder();
    const Bytes earlier = bytesOf("an earlier file");
    write(folder / "a!.mp3", bytesOf("a"));
    write(folder / "b!.mp3", bytesOf("b"));
    write(folder / "b.mp3", bytesOf("in the way"));
    write(folder / "song.mp3", standardStream(40'000));
    write(folder / "song.wav", earlier);
    write(folder / "y1.wav", earlier);
    write(folder / "y2.wav", earlier);

    // Both are marked, but b.mp3 already exists, so one rename goes through and the other must be
    // refused.
    FakeFileList marked(folder, {{"a!.mp3", true}, {"b!.mp3", true}});
    FakeStatusLog removeLog;
    FakePrompts prompts;
    WindowContext removeContext{marked, removeLog, prompts};
    runRemoveExcl(removeContext);
    // The refused file gets its own line and the finished one gets none; the closing line comes in
    // either case.
    EXPECT_EQ(removeLog.lines, (Lines{"Cannot rename: b!.mp3 (b.mp3 exists)", "! removed."}));
    EXPECT_EQ(read(folder / "a.mp3"), bytesOf("a"));
    EXPECT_EQ(read(folder / "b.mp3"), bytesOf("in the way"));

    FakeFileList song(folder, {{"song.mp3", true}});
    FakeStatusLog convertLog;
    WindowContext convertContext{song, convertLog, prompts};
    runConvert(convertContext);
    // front() is evaluated only when the check fails, and then there is at least one line to show.
    EXPECT_TRUE(convertLog.lines.empty()) << convertLog.lines.front();
    // The old song.wav held 15 bytes; 40,072 bytes show that the whole new file took its place.
    EXPECT_EQ(fs::file_size(folder / "song.wav"), 40'000u + 72u);

    FilePair pair;
    ASSERT_TRUE(pair.load(folder, "song.mp3", {}).loaded);
    CopyBuffer buffer = makeCopyBuffer();
    // With "y" as the base name the parts are y1.wav and y2.wav, both already there, so the cut
    // has to replace two files.
    const EditOutcome cut = runCut(pair, "y", " 0:01,000", buffer);
    pair.close();
    EXPECT_TRUE(cut.succeeded()) << cut.error;
    EXPECT_NE(read(folder / "y1.wav"), earlier);
    EXPECT_NE(read(folder / "y2.wav"), earlier);

    // Recovery runs as it would before a listing; the exact list of names then shows that no
    // working file stayed behind.
    recoverFolder(folder);
    EXPECT_EQ(namesIn(folder), (Lines{"a.mp3", "b!.mp3", "b.mp3", "song.mp3", "song.wav", "y1.wav", "y2.wav"}));
}

// Killed at each rename, where the file system takes a name by creating an
// empty file first and a Cut keeps the earlier first part aside by moving it:
// the next listing leaves every file as it was or as the command leaves it,
// no empty file under a new name, and nothing hidden.
TEST(ExfatThroughFuse, KilledRenamesAndCutsAreUndoneOrCompletedByTheNextListing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of its own needs root";
    if (shell("command -v mkfs.exfat && command -v mount.exfat-fuse") != 0)
        GTEST_SKIP() << "the exFAT tools (exfatprogs, exfat-fuse) are not installed";
    TempFolder work;
    ExfatMount stick(work.path());
    if (!stick.mounted())
        GTEST_SKIP() << "no loop device or FUSE here";
    // A folder below the mount point, because each round removes it whole, and a mount point
    // itself cannot be removed while mounted.
    const fs::path folder = stick.folder() / "album";

    struct Case {
        const char* name;
        std::function<void()> build;
        std::function<void()> run;
    };
    // Each file's content is its own name, so a file that ended up under the wrong name differs in
    // the snapshot.
    const Lines marked{"a!.mp3", "b!.mp3", "c!.mp3"};
    const std::vector<Case> cases = {
        {"Remove !",
         [&] {
             for (const std::string& name : marked)
                 write(folder / name, bytesOf(name));
         },
         [&] {
             // The list and the fakes are built anew in each run, so nothing carries over from a
             // run that was killed.
             FakeFileList list(folder, allSelected(marked));
             FakeStatusLog log;
             FakePrompts prompts;
             WindowContext context{list, log, prompts};
             runRemoveExcl(context);
         }},
        {"Cut",
         [&] {
             write(folder / "song.mp3", standardStream(40'000));
             write(folder / "y1.wav", bytesOf("an earlier first part"));
             write(folder / "y2.wav", bytesOf("an earlier second part"));
         },
         [&] {
             FilePair pair;
             CopyBuffer buffer = makeCopyBuffer();
             if (pair.load(folder, "song.mp3", {}).loaded)
                 runCut(pair, "y", " 0:01,000", buffer);
         }},
    };
    for (const Case& c : cases) {
        // Every kill must start from the same tree, or its snapshot could not be compared with the
        // two reference ones.
        const auto fresh = [&] {
            fs::remove_all(folder);
            fs::create_directories(folder);
            c.build();
        };
        fresh();
        // Taken between building and running: callsOf carries the command out while recording its
        // calls, so the folder then holds the expected result.
        const FolderSnapshot before = snapshot(folder);
        const std::vector<faults::Call> sequence = callsOf(c.run);
        const FolderSnapshot expected = snapshot(folder);
        const std::vector<int> moments = callsOfKind(sequence, faults::Call::Rename);
        // Without a rename the loop below would run zero times and the test would pass having
        // checked nothing.
        ASSERT_FALSE(moments.empty()) << c.name;
        for (const int moment : moments) {
            fresh();
            runKilledAt(moment, c.run);
            recoverFolder(folder);
            const FolderSnapshot after = snapshot(folder);
            // Names from all three snapshots are gathered, so a file that vanished is checked as
            // well as one that appeared.
            std::set<std::string> names;
            for (const FolderSnapshot* shot : {&before, &expected, &after})
                for (const auto& [name, state] : *shot)
                    names.insert(name);
            // A missing file gives an empty optional. Two absences compare equal, so a new name
            // that was never made counts as being as it was.
            const auto state = [](const FolderSnapshot& shot, const std::string& name) {
                const auto found = shot.find(name);
                return found == shot.end() ? std::optional<FileState>() : std::optional<FileState>(found->second);
            };
            for (const std::string& name : names) {
                const std::string where = std::string(c.name) + " killed at call " + std::to_string(moment) + ": " + name;
                EXPECT_FALSE(isTemporaryName(name) && after.count(name)) << where << " left behind";
                // Judged name by name, since a batch may stop midway: a!.mp3 already renamed
                // matches the expected state while c!.mp3 still matches the earlier one.
                EXPECT_TRUE(state(after, name) == state(before, name) || state(after, name) == state(expected, name))
                    << where << " is neither as it was nor complete";
            }
            // And the command, run again, finds nothing in its way.
            c.run();
            // This compares the whole folder at once, so a file lost under both its old and its
            // new name would show here.
            EXPECT_EQ(snapshot(folder), expected) << c.name << " run again after the kill at call " << moment;
        }
        std::cout << "[ figures  ] exFAT " << c.name << ": " << moments.size() << " kills at renames\n";
    }
}

#endif
