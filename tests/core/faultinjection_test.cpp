// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Every command, with each call of the file layer broken in turn: no file may
// be lost, half-written or replaced without being meant to, and every file
// the command could not make is named in a status line or a box.
#include "commands/convert/conversion.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "editor_fixtures.h"
#include "files/failurereason.h"
#include "folderflushfault.h"
#include "formats/id3v2/textframe.h"
#include "id3v2builder.h"
#include "folderstate.h"
#include "commands/playlist/createm3u.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "testsupport.h"
#include "childprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

// Two levels deep, because one command also writes into the folder above the album. Snapshots
// start at the root, so changes in either folder are seen.
const fs::path AlbumFolder = fs::path("Artist") / "Album";

// The stream closes on return, so the content is in the file before a command opens it.
void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// By default all files are selected. Cut selects 1 of its 2, so the old cut1.wav lies in the
// folder without being loaded as the second of the pair.
struct Fixture {
    // Name and content of each file of the album folder.
    std::vector<std::pair<std::string, Bytes>> files;
    // How many of them, from the first, are selected.
    std::size_t selected = SIZE_MAX;
};

using Command = std::function<void(WindowContext&)>;
using Run = std::function<std::vector<std::string>(const fs::path& album, const std::vector<std::string>& names)>;

// Adapts a command that works on a window to the common Run form: every given name is selected,
// and the report is collected once the command is done.
Run batch(Command command)
{
    // Captures by value, because the returned function outlives this call and its parameter.
    return [command](const fs::path& album, const std::vector<std::string>& names) {
        BatchRun run(album, allSelected(names));
        command(run.context);
        return run.report();
    };
}

// Does the same for commands that work on a loaded pair. The first name is required, as at(0)
// throws without it; a missing second name is passed as an empty string.
Run editor(std::function<EditOutcome(FilePair&, CopyBuffer&)> command)
{
    return [command](const fs::path& album, const std::vector<std::string>& names) {
        FilePair pair;
        const PairLoadResult load = pair.load(album, names.at(0), names.size() > 1 ? names[1] : std::string());
        // A fault may strike while the pair loads. Its error is then the whole report, so the
        // checks can still see whether the failure was told.
        if (!load.loaded)
            return std::vector<std::string>{load.error};
        CopyBuffer buffer = makeCopyBuffer();
        // The report has one entry, the error text of the outcome.
        return std::vector<std::string>{command(pair, buffer).error};
    };
}

// reportedAs pairs an output with other names a report may use for it, such as a.mp3 for a.wav.
// allOrNothing groups outputs that must appear together or not at all, with paths from the root of
// the snapshot.
struct CommandCase {
    const char* name;
    Fixture fixture;
    Run run;
    std::map<std::string, std::vector<std::string>> reportedAs{};
    std::vector<std::vector<std::string>> allOrNothing{};
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

// The text includes the name, so an old file that was kept can be told from a new one, and from
// another old file.
Bytes oldContent(std::string_view text) { return bytesOf(std::string("an older file: ") + std::string(text)); }
// The tag record goes after the stream, so a tagged file is longer than `size` by that record.
Bytes mp3(std::size_t size, bool tagged) { return tagged ? concat({standardStream(size), tagRecord()}) : standardStream(size); }

// Builds a new list on each call, so the suites further down may change or move its entries
// without affecting one another.
std::vector<CommandCase> commandCases()
{
    const TagInputs tagInputs{.artist = "Artist", .album = "Album", .year = "2024", .comment = "c"};
    // Snapshot keys are relative to the root, so the grouped outputs of Cut need this prefix,
    // while the names in reportedAs stand without a folder.
    const std::string inAlbum = AlbumFolder.string() + "/";
    return {
        {"Convert",
         {{{"a.mp3", mp3(150'000, true)}, {"b.mp3", mp3(70'000, false)}, {"b.wav", oldContent("b.wav")},
           {"c.txt", bytesOf("text")}}},
         batch([](WindowContext& c) { runConvert(c); }),
         {{"a.wav", {"a.mp3"}}, {"b.wav", {"b.mp3"}}}},
        {"ToMp3",
         {{{"a.wav", wrapped(mp3(150'000, true), true)}, {"b.wav", wrapped(mp3(70'000, false))},
           {"b.mp3", oldContent("b.mp3")}}},
         batch([](WindowContext& c) { runToMp3(c); }),
         {{"a.mp3", {"a.wav"}}, {"b.mp3", {"b.wav"}}}},
        {"SetTag",
         {{{"01 a.mp3", mp3(3'000, true)}, {"02 b.mp3", mp3(3'000, false)},
           {"03 c.mp3", concat({id3v2TagOf({3, {{"TIT2", latin1Text("Old")}}, 512}), mp3(3'000, true)})},
           {"04 d.mp3", concat({id3v2TagOf({4, {{"TIT2", latin1Text("Old")}}, 0}), mp3(3'000, false)})}}},
         batch([tagInputs](WindowContext& c) { runSetTag(c, tagInputs); })},
        {"CreateM3u",
         {{{"a.mp3", mp3(300, false)}, {"b.mp3", mp3(300, false)}, {"Album.m3u", oldContent("m3u")}}},
         batch([](WindowContext& c) { runCreateM3u(c, "Artist"); })},
        {"RemoveExcl",
         {{{"a!.mp3", mp3(300, false)}, {"b!.mp3", mp3(300, false)}, {"c.mp3", mp3(300, false)}}},
         batch([](WindowContext& c) { runRemoveExcl(c); }),
         {{"a.mp3", {"a!.mp3"}}, {"b.mp3", {"b!.mp3"}}}},
        {"RemoveExclExcls",
         {{{"x!!s.mp3", mp3(300, false)}, {"y!!s.wav", mp3(300, false)}}},
         batch([](WindowContext& c) { runRemoveExclExcls(c); }),
         {{"x.mp3", {"x!!s.mp3"}}, {"y.wav", {"y!!s.wav"}}}},
        {"Cut",
         {{{"a.mp3", mp3(100'000, true)}, {"cut1.wav", oldContent("cut1.wav")}}, 1},
         editor([](FilePair& pair, CopyBuffer& buffer) { return runCut(pair, "cut", " 0:02,000", buffer); }),
         {{"cut1.wav", {"cut", "a.mp3"}}, {"cut2.wav", {"cut", "a.mp3"}}},
         {{inAlbum + "cut1.wav", inAlbum + "cut2.wav"}}},
        {"Join",
         {{{"a.mp3", mp3(80'000, true)}, {"b.wav", wrapped(mp3(90'000, false))}, {"joined.wav", oldContent("joined")}}, 2},
         editor([](FilePair& pair, CopyBuffer& buffer) { return runJoin(pair, "joined", true, buffer); }),
         {{"joined.wav", {"a.mp3", "b.wav"}}}},
    };
}

// Builds the fixture below `root`; returns the selected names in list order.
std::vector<std::string> build(const fs::path& root, const Fixture& fixture)
{
    const fs::path album = root / AlbumFolder;
    fs::create_directories(album);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fixture.files) {
        writeFile(album / name, bytes);
        // Files past the count are still written but not returned. Join has three files and
        // selects two, so joined.wav is only something to be replaced.
        if (names.size() < fixture.selected)
            names.push_back(name);
    }
    return names;
}

class EveryFault : public testing::TestWithParam<CommandCase> {};

// A clean run first records the sequence of calls and the intended result. Then the command runs
// again on a new copy for each call in that sequence, with that one call broken, and the tree and
// report are checked each time.
TEST_P(EveryFault, KeepsEveryFileWholeAndTellsWhatFailed)
{
    const CommandCase& command = GetParam();
    Expectation expectation;
    expectation.reportedAs = command.reportedAs;
    expectation.allOrNothing = command.allOrNothing;
    std::vector<faults::Call> sequence;
    {
        TempFolder clean;
        const std::vector<std::string> names = build(clean.path(), command.fixture);
        expectation.before = snapshot(clean.path());
        // Index -1 matches no call, so this run records the sequence without breaking anything.
        FaultInjection counting(-1, faults::Effect::None);
        command.run(clean.path() / AlbumFolder, names);
        // Copied before the snapshot is taken, so nothing the snapshot does can enter the
        // sequence.
        sequence = counting.sequence();
        expectation.expected = snapshot(clean.path());
    }
    // If both trees were equal, a command that did nothing at all would pass every check below.
    ASSERT_NE(expectation.before, expectation.expected) << "the command must change something";

    std::map<std::string, int> brokenByKind;
    int runs = 0;
    for (std::size_t n = 0; n < sequence.size(); ++n) {
        // Only reads and writes move a number of bytes that can fall short; the other calls can
        // merely fail.
        const bool movesBytes = sequence[n] == faults::Call::Read || sequence[n] == faults::Call::Write;
        // Ten calls of which four read or write give 14 runs: ten failed and four short.
        for (const faults::Effect effect : {faults::Effect::Fail, faults::Effect::Short}) {
            if (effect == faults::Effect::Short && !movesBytes)
                continue;
            // A broken run may leave its tree changed, so each run gets a folder of its own.
            TempFolder folder;
            const std::vector<std::string> names = build(folder.path(), command.fixture);
            std::vector<std::string> report;
            {
                // The block ends the fault before the tree is examined, so the snapshot is not
                // taken with it in force.
                FaultInjection fault(static_cast<int>(n), effect);
                report = command.run(folder.path() / AlbumFolder, names);
                // If the call was never reached, this run differs from the recorded one and would
                // prove nothing about the fault.
                ASSERT_TRUE(fault.fired());
                // A working file may stay behind only when the removal itself was broken. The flag
                // is set in each run, so the allowance does not carry over to the next.
                expectation.allowTemporaryLeft = fault.brokenCall() == faults::Call::Remove;
            }
            const std::string what = std::string(effect == faults::Effect::Short ? "short " : "failed ")
                                   + callName(sequence[n]) + " (call " + std::to_string(n) + ")";
            // Cuts the call number off, so "failed" runs of the same kind of call are added up
            // under one key for the summary.
            ++brokenByKind[what.substr(0, what.find(" (call"))];
            ++runs;
            // ADD_FAILURE does not stop the test, so all problems of a run are listed and the
            // remaining calls are still tried.
            for (const std::string& problem : invariantViolations(expectation, snapshot(folder.path()), report))
                ADD_FAILURE() << what << ": " << problem;
        }
    }
    std::cout << "[ figures  ] " << command.name << ": " << sequence.size() << " calls, " << runs << " faulted runs:";
    for (const auto& [kind, count] : brokenByKind)
        std::cout << " " << kind << " " << count << ";";
    std::cout << '\n';
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryFault, testing::ValuesIn(commandCases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// --- A change in place whose folder the disk does not flush -------------------

// What a command showed, and how it counted its files: for Cut and Join,
// done when the outputs are in place, failed when the box tells of a failure.
struct Told {
    std::vector<std::string> report;
    int done = 0;
    int failed = 0;
};
using TellingRun = std::function<Told(const fs::path& album, const std::vector<std::string>& names)>;

// Like batch, but it keeps the command's own counts of done and failed files, which are checked
// beside the report.
TellingRun counted(std::function<BatchResult(WindowContext&)> command)
{
    return [command](const fs::path& album, const std::vector<std::string>& names) {
        BatchRun run(album, allSelected(names));
        const BatchResult result = command(run.context);
        return Told{run.report(), result.done, result.failed};
    };
}

TellingRun edited(std::function<EditOutcome(FilePair&, CopyBuffer&)> command)
{
    return [command](const fs::path& album, const std::vector<std::string>& names) {
        FilePair pair;
        // When loading fails, both counts stay at 0, which none of the cases expects, so the test
        // fails and shows the error.
        if (const PairLoadResult load = pair.load(album, names.at(0), names.size() > 1 ? names[1] : std::string());
            !load.loaded)
            return Told{{load.error}};
        CopyBuffer buffer = makeCopyBuffer();
        const EditOutcome outcome = command(pair, buffer);
        // The two counts are independent: outputs that are in place but not confirmed give done 1
        // and failed 1.
        return Told{{outcome.error}, outcome.wroteOutputs() ? 1 : 0, outcome.succeeded() ? 0 : 1};
    };
}

struct UnconfirmedCase {
    const char* name;  // the command of commandCases(), whose fixture it takes
    TellingRun run;
    // What the command tells, "*" standing for the disk's reason.
    std::vector<std::string> report;
    // A batch puts a file in one of the two counts, so Set Tag's four files give 3 and 1. Cut and
    // Join count the command as a whole and can give 1 and 1.
    int done = 0;
    int failed = 0;
};

void PrintTo(const UnconfirmedCase& c, std::ostream* out) { *out << c.name; }

std::vector<UnconfirmedCase> unconfirmedCases()
{
    // These inputs, like the names and cut position below, must equal those in commandCases(),
    // since the resulting tree is compared with a clean run of the command from there.
    const TagInputs tagInputs{.artist = "Artist", .album = "Album", .year = "2024", .comment = "c"};
    // Expected twice for Convert and for ToMp3, which each have two unconfirmed outputs.
    const std::string problems = "error: Problems while writing";
    return {
        {"Convert", counted([](WindowContext& c) { return runConvert(c); }),
         {"Not \".mp3\": b.wav", "Not \".mp3\": c.txt", "Written, but not confirmed on the disk: a.wav (*)",
          "Written, but not confirmed on the disk: b.wav (*)", problems, problems, "information: Conversion completed"},
         0, 2},
        {"ToMp3", counted([](WindowContext& c) { return runToMp3(c); }),
         {"Not \".wav\": b.mp3", "Written, but not confirmed on the disk: a.mp3 (*)",
          "Written, but not confirmed on the disk: b.mp3 (*)", problems, problems, "information: Conversion completed"},
         0, 2},
        // Only the tag that grows out of its room rewrites the file.
        {"SetTag", counted([tagInputs](WindowContext& c) { return runSetTag(c, tagInputs); }),
         {"Written, but not confirmed on the disk: 04 d.mp3 (*)", "TAGs inserted."}, 3, 1},
        // The parent playlist goes into another folder, flushed on its own.
        {"CreateM3u", counted([](WindowContext& c) { return runCreateM3u(c, "Artist"); }),
         {"Written, but not confirmed on the disk: Album.m3u (*)", "m3u written."}, 3, 1},
        {"RemoveExcl", counted([](WindowContext& c) { return runRemoveExcl(c); }),
         {"Renamed, but not confirmed on the disk: a!.mp3 (*)", "Renamed, but not confirmed on the disk: b!.mp3 (*)",
          "! removed."},
         0, 2},
        {"RemoveExclExcls", counted([](WindowContext& c) { return runRemoveExclExcls(c); }),
         {"Renamed, but not confirmed on the disk: x!!s.mp3 (*)",
          "Renamed, but not confirmed on the disk: y!!s.wav (*)", "!!s removed."},
         0, 2},
        {"Cut", edited([](FilePair& pair, CopyBuffer& buffer) { return runCut(pair, "cut", " 0:02,000", buffer); }),
         {"Written, but not confirmed on the disk: cut1.wav (*)\n"
          "Written, but not confirmed on the disk: cut2.wav (*)"},
         1, 1},
        {"Join", edited([](FilePair& pair, CopyBuffer& buffer) { return runJoin(pair, "joined", true, buffer); }),
         {"Written, but not confirmed on the disk: joined.wav (*)"}, 1, 1},
    };
}

// A loop, because Cut's single entry holds two markers. With a reason of ten characters and "(" at
// index 2, the search goes on at index 12, within the inserted text's last character, so no marker
// is met twice.
std::string withDiskReason(std::string line)
{
    // The words depend on the platform, so they are looked up rather than written into the table.
    const std::string reason = reasonForError(diskErrorCode()).words;
    for (std::size_t at = line.find("(*)"); at != std::string::npos; at = line.find("(*)", at + reason.size()))
        line.replace(at + 1, 1, reason);
    return line;
}

class FolderFlushAfterRename : public testing::TestWithParam<UnconfirmedCase> {};

// The change is in place and stays so; it is told as written (or renamed)
// but not confirmed, and counted failed, not as a change that was never made.
TEST_P(FolderFlushAfterRename, LeavesTheChangeAndSaysTheDiskHasNotConfirmedIt)
{
    // The case supplies the run and the expected words; the fixture and the clean command come
    // from the entry of the same name in commandCases().
    const UnconfirmedCase& unconfirmed = GetParam();
    // Set Tag rewrites a file only for a new ID3v2 tag.
    if (unconfirmed.name == std::string("SetTag") && !canRenderId3v2Frames())
        GTEST_SKIP() << "built without TagLib: ID3v2 tags are left as they are";
    // Kept in a variable because the iterator found below points into it until the end of the
    // test.
    const std::vector<CommandCase> commands = commandCases();
    // One side is made a std::string so that the text is compared and not the addresses of two
    // literals.
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const CommandCase& c) {
        return std::string(c.name) == unconfirmed.name;
    });
    // A name that is spelled differently in the two tables stops here, before the end iterator is
    // dereferenced.
    ASSERT_NE(command, commands.end());
    FolderSnapshot meant;
    {
        TempFolder clean;
        // Arguments are evaluated before the call, so the fixture is already built when the
        // command starts.
        command->run(clean.path() / AlbumFolder, build(clean.path(), command->fixture));
        meant = snapshot(clean.path());
    }

    TempFolder folder;
    const std::vector<std::string> names = build(folder.path(), command->fixture);
    Told told;
    {
        // The fault covers the command alone and ends with this block, before the tree is
        // examined.
        FolderFlushFault fault;
        told = unconfirmed.run(folder.path() / AlbumFolder, names);
        ASSERT_TRUE(fault.fired());
    }
    std::vector<std::string> expected;
    for (const std::string& line : unconfirmed.report)
        expected.push_back(withDiskReason(line));
    // Compares the lines in their exact order, so an additional or missing message fails as well.
    EXPECT_EQ(told.report, expected);
    EXPECT_EQ(told.done, unconfirmed.done);
    EXPECT_EQ(told.failed, unconfirmed.failed);
    // The files count as failed, yet the tree must equal that of the clean run: nothing may be
    // rolled back because of the missing confirmation.
    EXPECT_EQ(snapshot(folder.path()), meant) << "every change stays as the command made it";
}

INSTANTIATE_TEST_SUITE_P(Commands, FolderFlushAfterRename, testing::ValuesIn(unconfirmedCases()),
                         [](const testing::TestParamInfo<UnconfirmedCase>& info) { return info.param.name; });

}  // namespace

// --- Real faults of the system, in a child process ----------------------------

// Fork, file size limits and mount namespaces are POSIX only.
#ifndef _WIN32

namespace {

// The tree after a fault-free run of `command` on a fresh copy of its fixture.
Expectation expectationFor(const CommandCase& command)
{
    // Worked out in the test process, before a child is limited or its disk filled, so the
    // intended tree comes from an undisturbed run.
    Expectation expectation;
    expectation.reportedAs = command.reportedAs;
    expectation.allOrNothing = command.allOrNothing;
    TempFolder clean;
    const std::vector<std::string> names = build(clean.path(), command.fixture);
    expectation.before = snapshot(clean.path());
    command.run(clean.path() / AlbumFolder, names);
    expectation.expected = snapshot(clean.path());
    return expectation;
}

// Runs the command in `root` (already built) and checks the promise; the
// exit code says whether it held. Prints what went wrong.
int runAndCheck(const CommandCase& command, const Expectation& expectation, const fs::path& root,
                const std::vector<std::string>& names, bool mustFail)
{
    // This runs in a child process, where a failed GoogleTest check would not reach the parent.
    // Problems therefore go to standard error and into the exit code, 0 for kept and 1 for broken.
    const std::vector<std::string> report = command.run(root / AlbumFolder, names);
    const FolderSnapshot after = snapshot(root);
    int code = 0;
    for (const std::string& problem : invariantViolations(expectation, after, report)) {
        std::cerr << command.name << ": " << problem << '\n';
        code = 1;
    }
    // A tree equal to the intended one means that the limit or the full disk stopped nothing, so
    // the run has not tested what it was set up for.
    if (mustFail && after == expectation.expected) {
        std::cerr << command.name << ": the fault never struck\n";
        code = 1;
    }
    return code;
}

// Bytes that every output of the fixtures outgrows, and that no input file
// reaches: writing past it fails after part of the data has landed.
constexpr rlim_t SmallFileLimit = 60'000;

class FileSizeLimit : public testing::TestWithParam<CommandCase> {};

// The limit is set in a child because it lasts as long as the process, and a lowered hard limit
// cannot be raised again without privilege.
TEST_P(FileSizeLimit, AShortWriteLeavesNoHalfFile)
{
    const CommandCase& command = GetParam();
    const Expectation expectation = expectationFor(command);
    TempFolder folder;
    const std::vector<std::string> names = build(folder.path(), command.fixture);
    const int code = inChild([&] {
        // By default this signal ends the process. Ignored, it lets the write return an error that
        // the command can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and the hard limit are the same. An output of 150,000 bytes gets its first
        // 60,000 at most, and then writing fails.
        const rlimit limit{SmallFileLimit, SmallFileLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return ChildSkipped;
        return runAndCheck(command, expectation, folder.path(), names, true);
    });
    // A child cannot skip the test for its parent, so it returns a code of its own that is turned
    // into a skip here.
    if (code == ChildSkipped)
        GTEST_SKIP() << "no file size limit here";
    EXPECT_EQ(code, 0);
}

// The fixtures whose outputs are larger than the limit; Set Tag appends to
// a file that has reached it.
std::vector<CommandCase> largeOutputCases()
{
    std::vector<CommandCase> cases;
    // The temporary list lives until the loop ends, so its entries can be changed and then moved
    // out.
    for (CommandCase& command : commandCases()) {
        const std::string name = command.name;
        // A file of exactly 60,000 bytes, to which not even one more can be appended. The usual
        // fixture has files of about 3,000 bytes, which would stay below the limit.
        if (name == "SetTag")
            command.fixture.files = {{"01 at the limit.mp3", standardStream(SmallFileLimit)}};
        // Playlists are too small to meet the limit, and a rename writes no content. The fault
        // would never strike, which runAndCheck counts as an error.
        if (name == "CreateM3u" || name.starts_with("Remove"))
            continue;
        cases.push_back(std::move(command));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, FileSizeLimit, testing::ValuesIn(largeOutputCases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// A small file system of its own, filled up to `freeBytes`, in a user and
// mount namespace so that no privilege is needed.
void writeText(const char* path, const std::string& text)
{
    // The temporary stream is closed at once, so each text has reached its file before the caller
    // goes on to the next.
    std::ofstream(path) << text;
}

// Changes the namespaces of the calling process for good, so call it in a child. False means that
// the system does not allow it, and the test is skipped.
bool mountSmallDisk(const fs::path& where)
{
    // With enough privilege a mount namespace suffices. Otherwise a user namespace is made with
    // it, inside which the process may mount.
    if (::unshare(CLONE_NEWNS) != 0) {
        // Both ids are read before entering the new user namespace, where they show as the
        // overflow id until a mapping is written.
        const auto uid = ::getuid();
        const auto gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        // Map ourselves, so that files made inside have an owner.
        writeText("/proc/self/setgroups", "deny");
        // For user 1000 this writes "0 1000 1": one id, 0 inside the namespace, standing for 1000
        // outside.
        writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
        // The kernel accepts this from an unprivileged process only after setgroups has been
        // denied, so the order of the writes matters.
        writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Makes all mounts private first; otherwise the small disk could also appear in the namespace
    // of the parent.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // One MiB in memory, which goes away with the namespace once the child has ended.
    return ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=1m") == 0;
}

// Fills the disk of `folder` but for about `freeBytes`.
void fillUp(const fs::path& folder, std::size_t freeBytes)
{
    const fs::path ballast = folder / "ballast";
    std::ofstream out(ballast, std::ios::binary);
    const std::string page(4096, 'x');
    std::size_t written = 0;
    // The flush sends each page to the disk at once. Without it, pages still in the stream's
    // buffer would be counted although they might not fit.
    while (out.write(page.data(), static_cast<std::streamsize>(page.size())) && out.flush())
        written += page.size();
    out.close();
    // If 200 pages landed, 819,200 bytes, and 16,384 are to be free, the file shrinks to 802,816.
    // If less was written than is to be free, it becomes empty.
    fs::resize_file(ballast, written > freeBytes ? written - freeBytes : 0);
}

class FullDisk : public testing::TestWithParam<CommandCase> {};

// The intended tree is worked out on the ordinary disk; the child then builds the same fixture on
// a small one, fills it and runs the command there.
TEST_P(FullDisk, LeavesEveryFileAsItWasOrAsMeant)
{
    const CommandCase& command = GetParam();
    const Expectation expectation = expectationFor(command);
    TempFolder mountPoint;
    const int code = inChild([&] {
        if (!mountSmallDisk(mountPoint.path()))
            return ChildSkipped;
        // A folder below the mount point keeps the ballast file out of the snapshots, which would
        // otherwise show it as an unexpected file.
        const fs::path root = mountPoint.path() / "root";
        fs::create_directory(root);
        // The fixture must be built before the disk is filled, or it would not fit itself.
        const std::vector<std::string> names = build(root, command.fixture);
        // Set Tag and Create M3u write so little that they might fit into 16 KiB, so they get no
        // free space. The others get 16,384 bytes, enough to start an output but not to finish it.
        fillUp(mountPoint.path(), command.name == std::string("SetTag") || command.name == std::string("CreateM3u")
                                      ? 0 : 16 * 1024);
        return runAndCheck(command, expectation, root, names, true);
    });
    if (code == ChildSkipped)
        GTEST_SKIP() << "no user and mount namespaces here";
    EXPECT_EQ(code, 0);
}

std::vector<CommandCase> fullDiskCases()
{
    std::vector<CommandCase> cases;
    for (CommandCase& command : commandCases()) {
        // A copy of the name, for the tests on it below. Set Tag's file has 8 * 4096 = 32,768
        // bytes, so a single appended byte already needs a new page.
        const std::string name = command.name;
        // A tag append on a file that fills its last page to the brim.
        if (name == "SetTag")
            command.fixture.files = {{"01 whole pages.mp3", standardStream(8 * 4096)}};
        // A rename writes no file content, so a full disk need not stop it, and a run that is not
        // stopped counts as an error here.
        if (!name.starts_with("Remove"))
            cases.push_back(std::move(command));
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Commands, FullDisk, testing::ValuesIn(fullDiskCases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace

#endif
