// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelbrin-cli's walk (-r) run in a child process of the test, where the file
// layer's fault hook stands in for another user who may write the tree: at a
// chosen call, the hook swaps a listed file or folder for a link that leads
// outside. Root runs such walks over trees that others write, so nothing
// outside the tree may be written, renamed, or read into it.
#include "childprocess.h"
#include "folderstate.h"
#include "testsupport.h"

#include "cli/commands.h"
#include "cli/consoleoutput.h"
#include "cli/options.h"
#include "files/faults.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <variant>

namespace kelbrin::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t SongBytes = 16000;  // a second of the standard stream
constexpr int ExitNoSwap = 99;

const Bytes Song = standardStream(SongBytes);
// Songs outside the tree are longer, so that none of their bytes can pass
// for the tree's own.
const Bytes SongOutside = standardStream(SongBytes * 3 / 2);

void write(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the other user swaps for a link, and when: at the first call of the
// file layer that is not the walk opening a folder, or, given
// `atFolderOpen`, as the walk opens its folder of that number (from 0).
struct Swap {
    std::string name;    // relative to the tree
    std::string target;  // what the link says
    int atFolderOpen = -1;
};

// The hook is a plain function: what it is to do lives here, in the child.
struct SwapPlan {
    fs::path name;
    std::string target;
    int atFolderOpen = -1;
    int folderOpens = 0;
    bool done = false;
};
SwapPlan plan;

faults::Effect swapOnce(faults::Call call)
{
    if (plan.done)
        return faults::Effect::None;
    const bool now = call == faults::Call::OpenFolder ? plan.folderOpens++ == plan.atFolderOpen : plan.atFolderOpen < 0;
    if (now) {
        plan.done = true;
        fs::rename(plan.name, plan.name.string() + " (moved away)");
        fs::create_symlink(plan.target, plan.name);
    }
    return faults::Effect::None;
}

struct SwapRun {
    int exitCode = 0;
    std::vector<std::string> errLines;
};

// kelbrin-cli with `arguments`, run from `tree` with the swap armed; its
// standard error as lines.
SwapRun runSwapping(const std::vector<std::string>& arguments, const fs::path& tree, const Swap& swap)
{
    const fs::path errors = tree / "errors.txt";
    SwapRun run;
    run.exitCode = inChild([&] {
        plan = {tree / swap.name, swap.target, swap.atFolderOpen};
        fs::current_path(tree);
        const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (errorFile < 0 || nowhere < 0 || ::dup2(errorFile, STDERR_FILENO) < 0 || ::dup2(nowhere, STDOUT_FILENO) < 0)
            return 1;
        const auto parsed = cli::parseArguments(arguments);
        cli::ConsoleOutput output(false, cli::Terminals{}, 80);
        faults::hook = &swapOnce;
        const int code = cli::runBatchCommand(std::get<cli::Invocation>(parsed), output);
        faults::hook = nullptr;
        // A run that met no swap proves nothing.
        return plan.done ? code : ExitNoSwap;
    });
    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);)
        run.errLines.push_back(line);
    fs::remove(errors);
    return run;
}

bool hasLine(const SwapRun& run, const std::string& line)
{
    return std::find(run.errLines.begin(), run.errLines.end(), line) != run.errLines.end();
}

std::string shown(const SwapRun& run)
{
    std::ostringstream text;
    for (const std::string& line : run.errLines)
        text << line << '\n';
    return text.str();
}

struct RaceCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> inTree;       // songs made under Music/
    std::vector<std::string> outside;      // songs made under elsewhere/
    Swap swap;
    std::vector<std::string> lines;        // on standard error, among others
    std::vector<std::string> madeInTree{};  // what the command still makes of the others
    std::vector<std::string> notInTree{};   // what it would make of the file outside
};

void PrintTo(const RaceCase& c, std::ostream* out) { *out << c.name; }

class WalkRace : public ::testing::TestWithParam<RaceCase> {};

// Between the listing and the work, a listed name is swapped for a link to
// a file or folder outside the tree: that name is refused with its line,
// the others are worked on, and outside nothing changes, byte for byte.
TEST_P(WalkRace, NothingOutsideTheTreeIsTouched)
{
    const RaceCase& c = GetParam();
    TempFolder tree;
    for (const std::string& name : c.inTree)
        write(tree.path() / "Music" / name, Song);
    for (const std::string& name : c.outside)
        write(tree.path() / "elsewhere" / name, SongOutside);
    const FolderSnapshot outsideBefore = snapshot(tree.path() / "elsewhere");

    const SwapRun run = runSwapping(c.arguments, tree.path(), c.swap);

    ASSERT_NE(run.exitCode, ExitNoSwap) << "the swap never came";
    EXPECT_EQ(run.exitCode, 1) << shown(run);
    for (const std::string& line : c.lines)
        EXPECT_TRUE(hasLine(run, line)) << line << "\n" << shown(run);
    EXPECT_EQ(snapshot(tree.path() / "elsewhere"), outsideBefore);
    for (const std::string& name : c.madeInTree)
        EXPECT_TRUE(fs::exists(tree.path() / "Music" / name)) << name;
    for (const std::string& name : c.notInTree)
        EXPECT_FALSE(fs::exists(tree.path() / "Music" / name)) << name;
}

const std::vector<std::string> Album{"Band/01 a.mp3", "Band/02 b.mp3", "Band/03 c.mp3"};
const Swap FileSwap{"Music/Band/02 b.mp3", "../../elsewhere/secret.mp3"};
const Swap FolderSwap{"Music/Band", "../elsewhere/Band"};
const Swap SecondFolderSwap{"Music/B", "../elsewhere/B"};

INSTANTIATE_TEST_SUITE_P(
    Swaps, WalkRace,
    ::testing::Values(
        RaceCase{"SetTagFileSwapped", {"tag", "-r", "Music"}, Album, {"secret.mp3"}, FileSwap,
                 {"Cannot tag: 02 b.mp3 (changed since it was listed)", "2 tagged, 0 unchanged, 0 skipped, 1 failed"}},
        // Convert would read the file outside and write its bytes into the tree.
        RaceCase{"ConvertFileSwapped", {"convert", "-r", "Music"}, Album, {"secret.mp3"}, FileSwap,
                 {"Cannot open: 02 b.mp3 (changed since it was listed)", "2 converted, 0 unchanged, 0 skipped, 1 failed"},
                 {"Band/01 a.wav", "Band/03 c.wav"}, {"Band/02 b.wav"}},
        // The folder is the one listed when the command comes to it, and
        // swapped as it opens the first file there.
        RaceCase{"SetTagFolderSwapped", {"tag", "-r", "Music"}, {"Band/01 a.mp3", "Band/02 b.mp3"},
                 {"Band/01 a.mp3", "Band/02 b.mp3"}, FolderSwap,
                 {"Cannot tag: 01 a.mp3 (changed since it was listed)",
                  "Cannot tag: 02 b.mp3 (changed since it was listed)"}},
        RaceCase{"ConvertFolderSwapped", {"convert", "-r", "Music"}, {"Band/01 a.mp3"}, {"Band/01 a.mp3"}, FolderSwap,
                 {"Cannot open: 01 a.mp3 (changed since it was listed)"}},
        RaceCase{"RemoveMarkFolderSwapped", {"remove-mark", "-r", "Music"}, {"Band/01 a!.mp3", "Band/02 b!.mp3"},
                 {"Band/01 a!.mp3", "Band/02 b!.mp3"}, FolderSwap,
                 {"Cannot rename: 01 a!.mp3 (changed since it was listed)",
                  "Cannot rename: 02 b!.mp3 (changed since it was listed)"}},
        // Swapped while the command works in the folder before it.
        RaceCase{"SetTagFolderSwappedBeforeItsTurn", {"tag", "-r", "Music"}, {"A/01 a.mp3", "B/02 b.mp3"},
                 {"B/02 b.mp3"}, SecondFolderSwap,
                 {"Cannot open: Music/B (changed since it was listed)", "1 tagged, 0 unchanged, 0 skipped, 1 failed"}},
        RaceCase{"RemoveMarkFolderSwappedBeforeItsTurn", {"remove-mark", "-r", "Music"}, {"A/01 a!.mp3", "B/02 b!.mp3"},
                 {"B/02 b!.mp3"}, SecondFolderSwap,
                 {"Cannot open: Music/B (changed since it was listed)", "1 renamed, 0 unchanged, 0 skipped, 1 failed"},
                 {"A/01 a.mp3"}},
        // Swapped while the walk is in the folder before it, not yet in it
        // (its folders are opened in order: Music, A, B).
        RaceCase{"SetTagFolderSwappedDuringTheWalk", {"tag", "-r", "Music"}, {"A/01 a.mp3", "B/02 b.mp3"},
                 {"B/02 b.mp3"}, {"Music/B", "../elsewhere/B", 2},
                 {"Cannot open: Music/B (changed since it was listed)", "1 tagged, 0 unchanged, 0 skipped, 1 failed"}}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

int openDescriptors()
{
    int count = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

struct DescriptorWatch {
    int atStart = 0;
    int most = 0;
};
DescriptorWatch watch;

faults::Effect countDescriptors(faults::Call call)
{
    if (call == faults::Call::OpenFolder)
        watch.most = std::max(watch.most, openDescriptors() - watch.atStart);
    return faults::Effect::None;
}

// A tree deeper than the folders the walk holds open at once: it lets the
// upper ones go and opens them again on its way back up, and still walks
// every folder once, the folders beside the deep ones too.
TEST(Walk, HoldsFewFoldersOpenInADeepTree)
{
    constexpr int Depth = 60;
    TempFolder tree;
    fs::path folder = tree.path() / "Music";
    for (int level = 0; level < Depth; ++level) {
        write(folder / "beside" / "song.mp3", Song);
        folder /= "d";
        write(folder / "song.mp3", Song);
    }
    const int exitCode = inChild([&] {
        fs::current_path(tree.path());
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nowhere < 0 || ::dup2(nowhere, STDERR_FILENO) < 0)
            return 1;
        const auto parsed = cli::parseArguments({"tag", "-r", "Music"});
        cli::ConsoleOutput output(false, cli::Terminals{}, 80);
        watch.atStart = openDescriptors();
        faults::hook = &countDescriptors;
        const int code = cli::runBatchCommand(std::get<cli::Invocation>(parsed), output);
        faults::hook = nullptr;
        // Far fewer than one for each level; a few for the listing itself.
        return code == 0 && watch.most < Depth / 2 ? 0 : 2;
    });
    EXPECT_EQ(exitCode, 0);
    int tagged = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.path()))
        tagged += entry.is_regular_file() && entry.file_size() == SongBytes + 128;
    EXPECT_EQ(tagged, 2 * Depth);
}

}  // namespace
}  // namespace kelbrin::test
