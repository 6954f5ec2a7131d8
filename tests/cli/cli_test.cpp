// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelbrin-cli run as a process on folders of its own: it must write what the
// window's commands write on the same folder, say so in the window's words,
// and end with an exit code a script can trust.
#include "editor_fixtures.h"
#include "clirunner.h"
#include "folderstate.h"
#include "testsupport.h"

#include "commands/convert/conversion.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "files/digest.h"
#include "files/filesystem.h"
#include "files/folderlisting.h"
#include "files/journalrecord.h"
#include "files/temporaryname.h"
#include "frontend/filefilters.h"
#include "texts/messages.h"
#include "commands/playlist/createm3u.h"
#include "commands/tag/folderdefaults.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

namespace kelbrin::test {
namespace {

namespace fs = std::filesystem;

// 128000 bits are 16000 bytes, so 16 bytes last one millisecond. Sizes in these tests double as
// lengths: a stream of 40000 bytes is listed as 0:02,500.
constexpr std::size_t BytesPerSecond = 16000;  // a standard stream at 128 kbit/s

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Makes the folders above `path` first, so a test can name a deep path in an empty tree. A file
// already there is replaced, and binary mode keeps line ends as given.
void write(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that is missing gives empty bytes, the same as an empty one. The stream buffer iterators
// take every byte, blanks and line ends included.
Bytes readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytesOf(text);
}

// An album as people keep them: songs with and without tags and marks, a
// wrapped copy beside its song, and a wrapped file alone.
void makeAlbum(const fs::path& folder)
{
    // 16000 * 5 / 2 = 40000 bytes, 2.5 s; the cut and length tests rest on this number.
    write(folder / "01 Intro.mp3", standardStream(BytesPerSecond * 5 / 2));
    // The one name that remove-mark changes with its default mark, and the one song with a tag
    // already; the dry run of Set Tag shows "old title" as the value replaced.
    write(folder / "02 Wildfire!.mp3", concat({standardStream(BytesPerSecond * 2), tagRecord("old title")}));
    // The base ends in "s", so removing "!" leaves this name alone; only the mark "!!s" matches
    // it.
    write(folder / "03 Rain!!s.mp3", standardStream(BytesPerSecond * 3));
    write(folder / "05 Take.mp3", standardStream(BytesPerSecond));
    write(folder / "06 Old.mp3", standardStream(BytesPerSecond * 2));
    write(folder / "cover.jpg", bytesOf("not audio"));
    CopyBuffer buffer = makeCopyBuffer();
    // Leaves "05 Take.wav" beside the song, so convert meets an output that exists already.
    wrapMp3(folder, "05 Take.mp3", buffer);
    wrapMp3(folder, "06 Old.mp3", buffer);
    // Only "06 Old.wav" stays. The album now holds six audio files, four .mp3 and two .wav, and
    // the counts in the summaries below follow from that.
    fs::remove(folder / "06 Old.mp3");
}

// The window's list of `folder` with every entry selected, as after Select All.
FakeFileList selectAll(const fs::path& folder, std::string_view mask)
{
    // The entries keep the order listFiles gives, which stands for the order of the window's list.
    std::vector<FakeFileList::Entry> entries;
    for (const std::string& name : listFiles(folder, mask))
        entries.push_back({name, true});
    // The folder must exist by now: canonical throws for a path that is not there.
    return FakeFileList(fs::canonical(folder), entries);
}

// Runs a command of the main window on the whole list of `folder`.
std::vector<std::string> windowCommand(const fs::path& folder, std::string_view mask,
                                       const std::function<void(WindowContext&)>& command)
{
    // The fakes live for this one call, so no line or selection passes from one command to the
    // next.
    FakeFileList list = selectAll(folder, mask);
    FakeStatusLog log;
    FakePrompts prompts;
    WindowContext context{list, log, prompts, nullptr};
    command(context);
    // Only the status lines are handed back; what the command told the prompts is not part of the
    // result.
    return log.lines;
}

// Set Tag and Create .m3u as the window runs them just after the folder was opened.
TagInputs openedFolderFields(const fs::path& folder)
{
    // For a folder ending in Band/Live the defaults are the artist "Band" and the album "Live".
    // The other fields stay at their initial values, as nothing has been typed yet.
    const FolderDefaults defaults = folderDefaults(fs::canonical(folder));
    return TagInputs{.artist = defaults.artist, .album = defaults.album};
}

// The list holds every audio file, .wav as well as .mp3, which is what the command line tags when
// it is given a folder.
std::vector<std::string> windowSetTag(const fs::path& folder, TagInputs inputs)
{
    return windowCommand(folder, filters::Audio.mask, [&](WindowContext& c) { runSetTag(c, inputs); });
}

// The artist is passed as typed in the window, so a case can use the folder's default or a name of
// its own.
std::vector<std::string> windowCreateM3u(const fs::path& folder, const std::string& artist)
{
    return windowCommand(folder, filters::Audio.mask, [&](WindowContext& c) { runCreateM3u(c, artist); });
}

// The editor's Cut and Join on files of the folder, as loaded from the list.
void editorCut(const fs::path& folder, const std::string& name, const std::string& baseName, const std::string& at)
{
    FilePair pair;
    // With an empty second name the pair holds one file. ASSERT_TRUE needs a function returning
    // void and leaves only this helper; the test that called it goes on and fails at its end.
    ASSERT_TRUE(pair.load(fs::canonical(folder), name, {}).loaded);
    CopyBuffer buffer = makeCopyBuffer();
    // An empty `baseName` stands for the name the editor proposes, to be matched by a command line
    // without --output.
    ASSERT_TRUE(runCut(pair, baseName.empty() ? pair.outputBaseName() : baseName, at, buffer).succeeded());
}

void editorJoin(const fs::path& folder, const std::string& first, const std::string& second, bool adjust)
{
    FilePair pair;
    // Both names are looked up in the same folder; the order matters, as the first file leads in
    // the joined one.
    ASSERT_TRUE(pair.load(fs::canonical(folder), first, second).loaded);
    CopyBuffer buffer = makeCopyBuffer();
    FakeStatusLog log;
    ASSERT_TRUE(runJoin(pair, pair.outputBaseName(), adjust, buffer).succeeded());
}

// Two copies of the same tree: one for the window's command, one for the command line.
struct TwinTrees {
    // Declared first because the two paths below are made from it; it is also destroyed last.
    TempFolder temp;
    fs::path window = temp.path() / "window";
    fs::path cli = temp.path() / "cli";

    explicit TwinTrees(const std::function<void(const fs::path&)>& make)
    {
        // The tree is made once and then copied, so both sides start from the same bytes even if
        // `make` were to give different ones on a second call.
        make(window);
        // `cli` does not exist yet, so the copy creates it as the twin of `window` rather than a
        // folder inside it.
        fs::copy(window, cli, fs::copy_options::recursive);
    }
};

// One command in both its forms. `window` works on one twin and returns the status lines it left;
// `arguments` are run by kelbrin-cli on the other twin, and the two trees and the lines are then
// compared.
struct SameAsWindowCase {
    const char* name;
    // They are relative because the process is started with its tree as the working folder.
    std::vector<std::string> arguments;  // names relative to the tree
    std::function<std::vector<std::string>(const fs::path& tree)> window;
};

// Two levels, since the artist and album defaults are read from the folder names.
const fs::path Album = "Band/Live";

// Tells the line that reports the end of a whole window command from lines about single files. A
// new command with a closing line needs its line here, or the comparison below will look for it on
// standard error.
bool isClosingLine(const std::string& line)
{
    for (std::string_view closing : {messages::TagsInserted, messages::M3uWritten, messages::ExclRemoved,
                                     messages::ExclExclsRemoved})
        if (line == closing)
            return true;
    return false;
}

// Each case runs twice on equal trees, once through the window's functions and once as a process.
// The trees must end alike, and problems told in the window must be told on standard error too.
TEST(CommandLine, WritesWhatTheWindowsCommandsWrite)
{
    const std::vector<SameAsWindowCase> cases{
        {"convert", {"convert", "Band/Live"},
         [](const fs::path& t) { return windowCommand(t / Album, filters::Mp3.mask, [](auto& c) { runConvert(c); }); }},
        {"convert files given, in list order", {"convert", "Band/Live/05 Take.mp3", "Band/Live/01 Intro.mp3"},
         [](const fs::path& t) {
             // The list has 01 before 05 while the arguments name 05 first; the results must agree
             // all the same.
             FakeFileList list(fs::canonical(t / Album), {{"01 Intro.mp3", true}, {"05 Take.mp3", true}});
             FakeStatusLog log;
             FakePrompts prompts;
             WindowContext context{list, log, prompts, nullptr};
             runConvert(context);
             return log.lines;
         }},
        {"to-mp3", {"to-mp3", "Band/Live"},
         [](const fs::path& t) { return windowCommand(t / Album, filters::Wave.mask, [](auto& c) { runToMp3(c); }); }},
        {"tag with the folder's defaults", {"tag", "Band/Live"},
         [](const fs::path& t) { return windowSetTag(t / Album, openedFolderFields(t / Album)); }},
        {"tag with every field", {"tag", "--artist", "Someone", "--album=Else", "--year", "1999", "--comment", "live", "Band/Live"},
         [](const fs::path& t) {
             // Every field is given, so none of the folder's defaults may show up in the tags.
             return windowSetTag(t / Album, {.artist = "Someone", .album = "Else", .year = "1999", .comment = "live"});
         }},
        {"tag keeping the previous tag and title", {"tag", "--previous", "--keep-title", "--year", "2001", "Band/Live"},
         [](const fs::path& t) {
             // Starts from the folder's defaults because the command line fills in the artist and
             // album too when they are not given.
             TagInputs inputs = openedFolderFields(t / Album);
             inputs.year = "2001";
             // `previous` pairs with --previous and `noName` with --keep-title: the title is then
             // not taken from the file name.
             inputs.previous = inputs.noName = true;
             return windowSetTag(t / Album, inputs);
         }},
        {"m3u", {"m3u", "Band/Live"},
         [](const fs::path& t) { return windowCreateM3u(t / Album, "Band"); }},
        {"m3u with an artist", {"m3u", "--artist", "The Band", "Band/Live"},
         [](const fs::path& t) { return windowCreateM3u(t / Album, "The Band"); }},
        {"remove-mark", {"remove-mark", "Band/Live"},
         [](const fs::path& t) {
             return windowCommand(t / Album, filters::Audio.mask, [](auto& c) { runRemoveExcl(c); });
         }},
        {"remove-mark !!s", {"remove-mark", "--mark", "!!s", "Band/Live"},
         [](const fs::path& t) {
             return windowCommand(t / Album, filters::Audio.mask, [](auto& c) { runRemoveExclExcls(c); });
         }},
        {"cut as the editor reads the position",
         {"cut", "--bytes", "Band/Live/01 Intro.mp3", "0:01,000", "--output", "Part"},
         [](const fs::path& t) {
             // One second is byte 16000 of a 40000 byte file, so both parts hold something.
             editorCut(t / Album, "01 Intro.mp3", "Part", "0:01,000");
             return std::vector<std::string>{};
         }},
        {"cut at m:ss.mmm", {"cut", "--bytes", "Band/Live/01 Intro.mp3", "0:01.5"},
         [](const fs::path& t) {
             // The ".5" is a fraction, half a second: it must equal 500 ms and not 5 ms, which
             // puts the cut at byte 24000.
             editorCut(t / Album, "01 Intro.mp3", "", "0:01,500");
             return std::vector<std::string>{};
         }},
        // A decimal comma is a decimal sign, as the point is.
        {"cut at m:ss,f", {"cut", "--bytes", "Band/Live/01 Intro.mp3", "0:01,5"},
         [](const fs::path& t) {
             editorCut(t / Album, "01 Intro.mp3", "", "0:01,500");
             return std::vector<std::string>{};
         }},
        {"cut at m:ss", {"cut", "--bytes", "Band/Live/01 Intro.mp3", "0:02"},
         [](const fs::path& t) {
             // Without a fraction the position is a whole second: byte 32000, still inside the 2.5
             // s file.
             editorCut(t / Album, "01 Intro.mp3", "", "0:02,000");
             return std::vector<std::string>{};
         }},
        {"join with adjust", {"join", "--adjust", "Band/Live/01 Intro.mp3", "Band/Live/05 Take.wav"},
         [](const fs::path& t) {
             // The second file is the wrapped copy, so the join has to read an .mp3 and a .wav
             // together.
             editorJoin(t / Album, "01 Intro.mp3", "05 Take.wav", true);
             return std::vector<std::string>{"Join adjusted !"};
         }},
    };
    // Fresh trees for each case, because the commands rename and rewrite files and one case would
    // change what the next one sees.
    for (const SameAsWindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        TwinTrees trees([](const fs::path& root) { makeAlbum(root / Album); });
        // The window's side runs first but on its own twin, so nothing it writes can help the
        // command line along.
        const std::vector<std::string> windowLines = c.window(trees.window);
        const CliRun run = runCli(c.arguments, trees.cli);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Compares whole trees, so a missing file, a surplus one or a changed byte on either side
        // fails the case.
        EXPECT_EQ(snapshot(trees.cli), snapshot(trees.window));
        // The window's closing words ("TAGs inserted.") are the window's own.
        for (const std::string& line : windowLines) {
            if (!isClosingLine(line)) {
                // The line end is part of the search: a line that goes on with other words does
                // not count.
                EXPECT_TRUE(contains(run.err, line + "\n")) << "missing: " << line << "\nin:\n" << run.err;
            }
        }
        // The number in front of "unchanged" is left open, since remove-mark passes over names
        // without the mark; skipped and failed must be 0 in every case.
        EXPECT_TRUE(contains(run.err, " unchanged, 0 skipped, 0 failed\n")) << run.err;
    }
}

// A prepared album, a command line and what must come of it. The listed error lines must all be
// there, but others may stand beside them.
struct ExitCase {
    const char* name;
    std::function<void(const fs::path& tree)> prepare;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> errLines;  // each a whole line of standard error
    // Empty where standard output does not matter: an empty text is found in any output.
    std::string out;                    // a part of standard output
};

// Takes the write bits of owner, group and others and leaves the rest, so the file can still be
// listed and read.
void readOnly(const fs::path& path)
{
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

TEST(CommandLine, ExitCodesAndSummarySayHowItWent)
{
    // For the cases that use the album just as makeAlbum leaves it.
    const auto nothing = [](const fs::path&) {};
    // The counts come from makeAlbum. Tag takes all six audio files, so one read-only file gives 5
    // tagged and 1 failed; convert takes the four .mp3 files, so one refused output gives 3 and 1.
    // The exit code is 0 when all went well, 1 when a file failed and 2 when the command line
    // itself is wrong.
    const std::vector<ExitCase> cases{
        {"every file done", nothing, {"tag", "Band/Live"}, 0, {"6 tagged, 0 unchanged, 0 skipped, 0 failed"}, ""},
        {"a read-only file", [](const fs::path& t) { readOnly(t / Album / "01 Intro.mp3"); }, {"tag", "Band/Live"}, 1,
         {"Cannot tag: 01 Intro.mp3 (read-only)", "5 tagged, 0 unchanged, 0 skipped, 1 failed"}, ""},
        {"a read-only output", [](const fs::path& t) { readOnly(t / Album / "05 Take.wav"); }, {"convert", "Band/Live"}, 1,
         {"Cannot write: 05 Take.wav (read-only)", "3 converted, 0 unchanged, 0 skipped, 1 failed"}, ""},
        {"a file the command does not take", nothing, {"convert", "Band/Live/06 Old.wav"}, 1,
         {"Not \".mp3\": 06 Old.wav", "0 converted, 0 unchanged, 0 skipped, 1 failed"}, ""},
        {"a name that is not there", nothing, {"convert", "Band/Live/gone.mp3", "Band/Live/01 Intro.mp3"}, 1,
         {"Cannot open: Band/Live/gone.mp3 (no such file or folder)", "1 converted, 0 unchanged, 0 skipped, 1 failed"}, ""},
        {"a pipe where a file is expected", [](const fs::path& t) { ::mkfifo((t / Album / "pipe.mp3").c_str(), 0644); },
         {"tag", "Band/Live/pipe.mp3", "Band/Live/01 Intro.mp3"}, 1,
         {"Cannot open: Band/Live/pipe.mp3 (not a file)", "1 tagged, 0 unchanged, 0 skipped, 1 failed"}, ""},
        {"nothing that is there", nothing, {"tag", "nosuch"}, 1,
         {"Cannot open: nosuch (no such file or folder)", "0 tagged, 0 unchanged, 0 skipped, 1 failed"}, ""},
        {"a pipe where a file belongs", [](const fs::path& t) { ::mkfifo((t / "pipe.mp3").c_str(), 0644); },
         {"convert", "pipe.mp3"}, 1, {"Cannot open: pipe.mp3 (not a file)"}, ""},
        {"names without a mark are unchanged", nothing, {"remove-mark", "Band/Live"}, 0,
         {"1 renamed, 5 unchanged, 0 skipped, 0 failed"}, ""},
        {"verbose names each file changed", nothing, {"remove-mark", "-v", "Band/Live"}, 0, {},
         "Renamed: Band/Live/02 Wildfire!.mp3 to 02 Wildfire.mp3\n"},
        {"quiet", [](const fs::path& t) { readOnly(t / Album / "01 Intro.mp3"); }, {"tag", "-q", "Band/Live"}, 1, {}, ""},
        {"length", nothing, {"length", "Band/Live/01 Intro.mp3", "Band/Live/05 Take.wav"}, 0, {},
         "0:02,500  Band/Live/01 Intro.mp3\n0:01,000  Band/Live/05 Take.wav\n"},
        {"length of a folder", nothing, {"length", "Band/Live"}, 0, {},
         "0:02,500  Band/Live/01 Intro.mp3\n0:02,000  Band/Live/02 Wildfire!.mp3\n"},
        {"length -r", nothing, {"length", "-r", "Band"}, 0, {}, "0:01,000  Band/Live/05 Take.wav\n"},
        {"length of a file the editor refuses", nothing, {"length", "Band/Live/cover.jpg"}, 1,
         {"\"cover.jpg\" is empty or not in standard mp3 format ! (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)"}, ""},
        {"cut outside the file", nothing, {"cut", "--bytes", "Band/Live/01 Intro.mp3", "0:03"}, 1,
         {"The cut position must lie inside Band/Live/01 Intro.mp3 (0:02,500)",
          "0 cut, 0 unchanged, 0 skipped, 1 failed"},
         ""},
        {"a position that is none", nothing, {"cut", "Band/Live/01 Intro.mp3", "10"}, 2,
         {"kelbrin-cli: '10' is not a cut position: give minutes and seconds, as 1:05, 1:05.250 or 1:05,000"}, ""},
        {"join over its own input", nothing,
         {"join", "--bytes", "Band/Live/01 Intro.mp3", "Band/Live/05 Take.wav", "-o", "05 Take"},
         1, {"Would overwrite a loaded file: 05 Take.wav", "0 joined, 0 unchanged, 0 skipped, 1 failed"}, ""},
        {"help", nothing, {"--help"}, 0, {}, "Usage: kelbrin-cli COMMAND"},
        {"help of a command", nothing, {"tag", "--help"}, 0, {}, "--keep-title"},
        {"help from the option table", nothing, {"length", "--help"}, 0, {}, "  -r, --recursive"},
        {"version", nothing, {"--version"}, 0, {}, "kelbrin-cli "},
        {"no command", nothing, {}, 2, {"kelbrin-cli: no command given", "Try 'kelbrin-cli --help'."}, ""},
        {"unknown command", nothing, {"frob", "x"}, 2, {"kelbrin-cli: unknown command 'frob'"}, ""},
        {"unknown option", nothing, {"tag", "--bogus", "x"}, 2,
         {"kelbrin-cli: unknown option --bogus", "Try 'kelbrin-cli tag --help'."}, ""},
        {"an option of another command", nothing, {"convert", "--artist", "x", "y"}, 2,
         {"kelbrin-cli: --artist does not go with convert"}, ""},
        {"no names", nothing, {"convert"}, 2, {"kelbrin-cli: too few names for convert"}, ""},
        {"an empty name", nothing, {"length", ""}, 2, {"kelbrin-cli: an empty name is no file or folder"}, ""},
        {"a mark of its own", nothing, {"remove-mark", "--mark", "?", "x"}, 2, {"kelbrin-cli: --mark is '!' or '!!s'"}, ""},
        {"previous with clear-others", nothing, {"tag", "--previous", "--clear-others", "x"}, 2,
         {"kelbrin-cli: --previous and --clear-others do not go together"}, ""},
        {"a year of five digits", nothing, {"tag", "--year", "19999", "Band/Live"}, 2,
         {"kelbrin-cli: '19999' is not a year: give four digits, as 2019, or '' to clear it"}, ""},
        {"cut without a position", nothing, {"cut", "a.mp3"}, 2, {"kelbrin-cli: too few names for cut"}, ""},
        {"a value missing", nothing, {"tag", "x", "--artist"}, 2, {"kelbrin-cli: --artist needs a value"}, ""},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tree;
        makeAlbum(tree.path() / Album);
        // Runs after the album is made, as most preparations change one of its files.
        c.prepare(tree.path());
        const CliRun run = runCli(c.arguments, tree.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        const std::vector<std::string> lines = run.errLines();
        // Looks for each text as a whole line, so a message with words added before or after it
        // does not pass.
        for (const std::string& line : c.errLines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line << "\nin:\n"
                                                                                  << run.err;
        // The general checks only look for lines that must be there; that quiet leaves nothing at
        // all needs a check of its own. The exit code still tells of the failure.
        if (std::string(c.name) == "quiet") {
            EXPECT_EQ(run.err, "");
        }
        // Window words that say nothing on a command line.
        for (const char* windowOnly : {"Choose the file", "Conversion completed", "Problems while writing", "not found"})
            EXPECT_FALSE(contains(run.err, windowOnly)) << run.err;
        EXPECT_TRUE(contains(run.out, c.out)) << run.out;
    }
}

// Files from a real encoder: length shows what a gapless decoder plays, and
// Adjust, a byte overlap of the standard stream, is refused for others.
TEST(CommandLine, VariableRateFilesAreMeasuredByTheirFramesAndNotAdjusted)
{
    // The shell succeeds only if it finds both programs. GTEST_SKIP leaves the test at once, so
    // nothing below runs without them.
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0)
        GTEST_SKIP() << "sox and lame are needed to make the songs";
    TempFolder tree;
    // Both songs hold the same 7.3 s tone at a variable rate, so their length cannot be worked out
    // as bytes / 16.
    for (const char* name : {"a", "b"})
        ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 7.3 sine 237 vol 0.4 2>/dev/null | lame --quiet "
                               "-V 2 - '" + (tree.path() / (std::string(name) + ".mp3")).string() + "'").c_str()), 0);
    // 7.3 s at 44.1 kHz, which lame's header gives back to the sample.
    const CliRun length = runCli({"length", "a.mp3"}, tree.path());
    EXPECT_EQ(length.exitCode, 0) << length.err;
    // 7.3 * 44100 = 321930 samples. Comparing the whole output also pins the comma, the two blanks
    // and the name as given.
    EXPECT_EQ(length.out, "0:07,300  a.mp3\n");

    const CliRun adjusted = runCli({"join", "--adjust", "a.mp3", "b.mp3"}, tree.path());
    EXPECT_EQ(adjusted.exitCode, 1);
    const std::vector<std::string> lines = adjusted.errLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Adjust works on two standard streams only (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)"),
              lines.end()) << adjusted.err;
    // A refused join must not leave an output behind.
    EXPECT_FALSE(fs::exists(tree.path() / "a + b.mp3"));
    // The same two files join without --adjust, so the refusal above was about the option and not
    // the files. The length below is 2 * 7.300 = 14.600 s and 40 ms of padding and delay in
    // between.
    EXPECT_EQ(runCli({"join", "a.mp3", "b.mp3"}, tree.path()).exitCode, 0);
    // File 1's padding and File 2's delay stay between the two songs.
    EXPECT_EQ(runCli({"length", "a + b.mp3"}, tree.path()).out, "0:14,640  a + b.mp3\n");
}

// The standard stream too shows what a player plays; its byte-rate length,
// the window's timeline without Gapless, is there for scripts.
TEST(CommandLine, TheStandardStreamShowsWhatAPlayerPlays)
{
    // As above, the songs need both programs; the test is skipped and not failed where one is
    // absent.
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0)
        GTEST_SKIP() << "sox and lame are needed to make the song";
    TempFolder tree;
    // A constant 128 kbit/s makes this the standard stream, unlike the variable rate used above.
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 12 sine 237 vol 0.4 2>/dev/null | lame --quiet "
                           "-b 128 - '" + (tree.path() / "01 Intro.mp3").string() + "'").c_str()), 0);
    const CliRun length = runCli({"length", "01 Intro.mp3"}, tree.path());
    EXPECT_EQ(length.exitCode, 0) << length.err;
    // The 12 s that went into the encoder come back, without the silence it adds at both ends.
    EXPECT_EQ(length.out, "0:12,000  01 Intro.mp3\n");
    // The size on the disk gives the expected byte-rate length: 16 bytes a millisecond, with the
    // remainder dropped by the division.
    const auto bytes = static_cast<std::int64_t>(fs::file_size(tree.path() / "01 Intro.mp3"));
    const CliRun json = runCli({"length", "--json", "01 Intro.mp3"}, tree.path());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // 12 * 44100 = 529200 samples. The output is compared as a whole, so the order of the fields
    // and the layout are fixed for scripts as well.
    EXPECT_EQ(json.out, "[\n  {\"file\": \"01 Intro.mp3\", \"length\": \"0:12,000\", \"ms\": 12000, \"samples\": 529200, "
                        "\"byteRateMs\": " + std::to_string(bytes / 16) + "}\n]\n");
}

// --bytes --mp3 writes the standard stream's byte cut without the wave
// header; --gapless, the default, cuts on whole frames into parts that join
// back into the whole.
TEST(CommandLine, GaplessAndPlainMp3Outputs)
{
    TempFolder tree;
    makeAlbum(tree.path() / Album);
    // Read before the cut, as the reference for both parts.
    const Bytes intro = readAll(tree.path() / Album / "01 Intro.mp3");
    const CliRun plain =
        runCli({"cut", "--bytes", "--mp3", "Band/Live/01 Intro.mp3", "0:01,000", "-o", "Part"}, tree.path());
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    // The first part is the first 16000 bytes and nothing else, with no wave header in front.
    EXPECT_EQ(readAll(tree.path() / Album / "Part1.mp3"), slice(intro, 0, BytesPerSecond));
    // The second part carries the other 40000 - 16000 = 24000 bytes, with what frameStart gives
    // put in front of them.
    EXPECT_EQ(readAll(tree.path() / Album / "Part2.mp3"), concat({frameStart(), slice(intro, BytesPerSecond)}));
    // The .mp3 output takes the place of the wrapped one; it does not come in addition to it.
    EXPECT_FALSE(fs::exists(tree.path() / Album / "Part1.wav"));
    EXPECT_TRUE(contains(runCli({"cut", "--help"}, tree.path()).out, "--gapless"));

    // The checks above need no encoder and have run by now; only the gapless half is skipped.
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0)
        GTEST_SKIP() << "sox and lame are needed to make the song";
    ASSERT_EQ(std::system(("sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 5 sine 237 vol 0.4 2>/dev/null | lame --quiet "
                           "-b 128 - '" + (tree.path() / "song.mp3").string() + "'").c_str()), 0);
    // "0:02.5" is the middle of the 5 s song. With -v each output is named on standard output,
    // which the check below compares in full.
    const CliRun cut = runCli({"cut", "--gapless", "-v", "song.mp3", "0:02.5", "-o", "part"}, tree.path());
    EXPECT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_EQ(cut.out, "Wrote: part1.mp3\nWrote: part2.mp3\n");
    EXPECT_EQ(runCli({"join", "--gapless", "part1.mp3", "part2.mp3", "-o", "whole"}, tree.path()).exitCode, 0);
    // The parts' frames come back, behind the song's own header frame.
    const Bytes song = readAll(tree.path() / "song.mp3");
    const Bytes whole = readAll(tree.path() / "whole.mp3");
    // Ends the test on a difference in size, so the slices below are taken from files of equal
    // length.
    ASSERT_EQ(whole.size(), song.size());
    // A frame at 128 kbit/s and 44.1 kHz has 144 * 128000 / 44100 = 417 whole bytes. The
    // comparison starts behind the first one, since the header frame of the joined file need not
    // equal the song's.
    EXPECT_EQ(slice(whole, 417), slice(song, 417));
}

// A dry run is held to three things: the tree stays as it was, the plan goes to standard output,
// and the summary goes to standard error.
TEST(CommandLine, DryRunSaysWhatItWouldDoAndTouchesNothing)
{
    // Every command that writes is here, with the option in its short and long form, behind the
    // command and in front of it.
    const std::vector<std::vector<std::string>> cases{
        {"convert", "-n", "Band/Live"},
        {"to-mp3", "--dry-run", "Band/Live"},
        {"tag", "-n", "Band/Live"},
        {"m3u", "-n", "Band/Live"},
        {"remove-mark", "-n", "-r", "."},
        {"remove-mark", "-n", "--mark", "!!s", "Band/Live"},
        {"cut", "-n", "--bytes", "Band/Live/01 Intro.mp3", "0:01"},
        {"join", "-n", "--bytes", "Band/Live/01 Intro.mp3", "Band/Live/05 Take.wav"},
        {"-n", "-r", "tag", "."},
    };
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(arguments.front());
        TempFolder tree;
        makeAlbum(tree.path() / Album);
        // One file that refuses writing, so that runs which meet a refusal are also checked for
        // leaving things alone.
        readOnly(tree.path() / Album / "01 Intro.mp3");
        // Taken after the permissions were changed: this prepared tree is what must be found
        // again.
        const FolderSnapshot before = snapshot(tree.path());
        const CliRun run = runCli(arguments, tree.path());
        EXPECT_EQ(snapshot(tree.path()), before);
        EXPECT_TRUE(contains(run.out, "Would ")) << run.out;
        // The search minds case: the summary's "would be" does not match, so this catches only
        // plan lines sent to the wrong stream.
        EXPECT_FALSE(contains(run.err, "Would ")) << run.err;
        EXPECT_TRUE(contains(run.err, "Dry run, nothing changed: would be ")) << run.err;
    }

    TempFolder tree;
    makeAlbum(tree.path() / Album);
    // The output that exists already is made read-only, so the plan has three files to write and
    // one refusal.
    readOnly(tree.path() / Album / "05 Take.wav");
    const CliRun run = runCli({"convert", "-n", "Band/Live"}, tree.path());
    // Compared in full: the refused file must not appear in the plan as well.
    EXPECT_EQ(run.out, "Would write: 01 Intro.wav\nWould write: 02 Wildfire!.wav\nWould write: 03 Rain!!s.wav\n");
    EXPECT_EQ(run.errLines(), (std::vector<std::string>{
                                  "Cannot write: 05 Take.wav (read-only)",
                                  "Dry run, nothing changed: would be 3 converted, 0 unchanged, 0 skipped, 1 failed",
                              }));
    // A dry run ends as the real run would, so a script can ask beforehand.
    EXPECT_EQ(run.exitCode, 1);
    const CliRun rename = runCli({"remove-mark", "-n", "Band/Live"}, tree.path());
    EXPECT_TRUE(contains(rename.out, "Would rename: 02 Wildfire!.mp3 to 02 Wildfire.mp3\n")) << rename.out;
    // Set Tag's plan says field by field what it would write, and what it keeps.
    const CliRun tag = runCli({"tag", "-n", "--previous", "--year", "2001", "Band/Live/02 Wildfire!.mp3"}, tree.path());
    // The title is the file name without number and extension, artist and album are the folder's,
    // and the year is the one given. Comment and track were not given, so --previous keeps them,
    // empty as they are.
    EXPECT_EQ(tag.out, "Would tag: 02 Wildfire!.mp3 (title \"old title\" -> \"Wildfire!\", artist \"\" -> \"Band\", "
                       "album \"\" -> \"Live\", year \"\" -> \"2001\", comment \"\" (kept), track \"\" (kept))\n");
}

// Music/Artist/Album, several of each; one artist folder holds a loose song.
void makeLibrary(const fs::path& music)
{
    // Two full albums of six audio files, two songs in Solo/First and the loose one in Solo: 15 in
    // all, the number that the recursive test expects.
    makeAlbum(music / "Band" / "Live");
    makeAlbum(music / "Band" / "Studio");
    write(music / "Solo" / "First" / "01 Alone.mp3", standardStream(BytesPerSecond));
    write(music / "Solo" / "First" / "02 Again.mp3", standardStream(BytesPerSecond));
    write(music / "Solo" / "bonus.mp3", standardStream(BytesPerSecond));
}

// A folder whose path is longer than the system takes cannot be listed; the
// walk says so rather than pass it over.
TEST(CommandLine, AFolderTooDeepForTheSystemGetsItsLine)
{
    TempFolder tree;
    write(tree.path() / "Deep" / "01 Top.mp3", standardStream(BytesPerSecond));
    // A single name of 200 bytes is allowed; only the whole path is to become too long.
    const std::string part(200, 'd');
    // The folders are made relative to an open one, because a call with the full path would fail
    // as soon as that path passes the limit.
    int folder = ::open((tree.path() / "Deep").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    // Counts the length of the full path. Each level adds 201 bytes, the name and its slash, so
    // some twenty levels pass a limit of 4096.
    for (std::size_t length = (tree.path() / "Deep").string().size(); length <= PATH_MAX; length += part.size() + 1) {
        ASSERT_EQ(::mkdirat(folder, part.c_str(), 0755), 0);
        // The folder below is opened before the one above is closed, as it can only be reached
        // from there.
        const int below = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(folder);
        // From here on the new folder is the one to build in, so one descriptor is open between
        // two rounds.
        folder = below;
        ASSERT_GE(folder, 0);
    }
    // A song at the bottom that no full path reaches; it must not show up in the counts.
    const int song = ::openat(folder, "02 Deep.mp3", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(song, 0);
    ::close(song);
    ::close(folder);

    // The name is given relative to the tree, so the messages start with "Deep".
    const CliRun run = runCli({"tag", "-r", "Deep"}, tree.path());
    // std::filesystem cannot remove what it cannot name; rm can.
    std::system(("rm -rf '" + (tree.path() / "Deep").string() + "'").c_str());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::vector<std::string> lines = run.errLines();
    // Exactly one line: the walk reports the folder it cannot open, and has no way to see those
    // below it.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
                  return line.starts_with("Cannot open: Deep/dd") && line.ends_with(" (name too long)");
              }),
              1)
        << run.err;
    // The one tagged is "01 Top.mp3", the one failed is the folder; a folder that cannot be listed
    // counts like a file that failed.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "1 tagged, 0 unchanged, 0 skipped, 1 failed"), lines.end()) << run.err;
}

// The record that Set Tag, killed as it appended a tag to `name` (a file of
// `length` bytes), leaves in `folder`.
void writeRecordOfKilledTag(const fs::path& folder, const std::string& name, std::size_t length)
{
    // Builds the journal by hand, so no run has to be killed at the right moment.
    JournalRecord record;
    record.command = JournalCommand::SetTag;
    const Bytes tag = tagRecord("Intro");
    const auto from = static_cast<std::int64_t>(length);
    // The file was to grow from `length` to `length` + 128 bytes. The digests are those of the tag
    // that should have arrived, which lets the recovery tell it from other bytes found there.
    record.growths.push_back({name, from, from + 128, blockDigestsOf(from, tag.data(), tag.size())});
    // A child that ends at once and has been waited for leaves the number of a process that no
    // longer runs, which makes the journal one that its owner left behind.
    const pid_t ended = ::fork();
    // _exit and not exit: the child must not flush the test's streams or run its exit handlers.
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // The process number goes into the file name, where the next run finds out whose journal it
    // is.
    write(folder / (temporaryNameStart(static_cast<std::uint64_t>(ended)) + "journal-1"), bytesOf(renderJournal(record)));
}

// Set Tag killed, or cut off by a power cut, leaves its journal: the next
// command, also one given single files, first cuts off the tag whose length
// reached the disk without its bytes, says so, and then tags the file once.
TEST(CommandLine, ACommandOnSingleFilesFirstPutsRightWhatAKilledRunLeft)
{
    TempFolder tree;
    const Bytes stream = standardStream(BytesPerSecond);
    // What a power cut leaves: the file has its new length, but the last 128 bytes are zeros where
    // the tag should be.
    write(tree.path() / Album / "01 Intro.mp3", concat({stream, Bytes(128, std::byte{0})}));
    writeRecordOfKilledTag(tree.path() / Album, "01 Intro.mp3", stream.size());

    const CliRun run = runCli({"tag", "Band/Live/01 Intro.mp3"}, tree.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The recovery must speak first, before anything that the command itself has to say.
    EXPECT_EQ(run.errLines().front(), "Put back after an interrupted Set Tag: 1 file") << run.err;
    const Bytes after = readAll(tree.path() / Album / "01 Intro.mp3");
    // 16000 + 128 bytes. Had the zeros stayed and a tag been added behind them, the file would
    // have 16256.
    ASSERT_EQ(after.size(), stream.size() + 128);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(stream.size())), stream);
    // The first letter of "TAG", right behind the stream.
    EXPECT_EQ(static_cast<char>(after[stream.size()]), 'T');
    // Neither the journal nor a temporary file may stay in the folder.
    for (const auto& entry : fs::directory_iterator(tree.path() / Album))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kelbrin-")) << entry.path();
}

// A record whose file something else tagged since is not recovered over
// that tag: the file stays as it is, and standard error says so.
TEST(CommandLine, ARecordOfAFileChangedSinceLeavesItAndSaysSo)
{
    TempFolder tree;
    const Bytes stream = standardStream(BytesPerSecond);
    // Its title differs from the one in the record, so the digests in the journal do not match the
    // last 128 bytes.
    const Bytes laterTag = tagRecord("Later");
    write(tree.path() / Album / "01 Intro.mp3", concat({stream, laterTag}));
    writeRecordOfKilledTag(tree.path() / Album, "01 Intro.mp3", stream.size());

    // Create .m3u does not change songs, so the check on the song's bytes below is a check on the
    // recovery alone.
    const CliRun run = runCli({"m3u", "Band/Live"}, tree.path());
    // A file left as it is gives a line but no failure.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.errLines().front(), "Left as it is, changed since: 01 Intro.mp3") << run.err;
    EXPECT_EQ(readAll(tree.path() / Album / "01 Intro.mp3"), concat({stream, laterTag}));
    // The record is removed although it was not applied; otherwise each later command would tell
    // the same again.
    for (const auto& entry : fs::directory_iterator(tree.path() / Album))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kelbrin-")) << entry.path();
}

TEST(CommandLine, RecursiveWorksOnEachFolderAsTheWindowDoesWhenItIsOpenThere)
{
    TwinTrees trees([](const fs::path& root) { makeLibrary(root / "Music"); });
    // The folders that hold songs. Music and Music/Band hold none themselves, so the window has
    // nothing to do there.
    const std::vector<fs::path> folders{"Music/Band/Live", "Music/Band/Studio", "Music/Solo", "Music/Solo/First"};
    // All folders are tagged before any playlist is written, in the order of the two runs of
    // kelbrin-cli below.
    for (const fs::path& folder : folders)
        windowSetTag(trees.window / folder, openedFolderFields(trees.window / folder));
    for (const fs::path& folder : folders)
        windowCreateM3u(trees.window / folder, openedFolderFields(trees.window / folder).artist);

    const CliRun tag = runCli({"tag", "-r", "Music"}, trees.cli);
    const CliRun m3u = runCli({"m3u", "--recursive", "Music"}, trees.cli);
    EXPECT_EQ(tag.exitCode, 0) << tag.err;
    EXPECT_EQ(m3u.exitCode, 0) << m3u.err;
    EXPECT_EQ(snapshot(trees.cli), snapshot(trees.window));
    // The whole of standard error: a run without problems names no folder and ends in one sum over
    // all of them.
    EXPECT_EQ(m3u.errLines(), (std::vector<std::string>{"15 listed, 0 unchanged, 0 skipped, 0 failed"}));
    // A problem is told under its folder's name.
    readOnly(trees.cli / "Music/Band/Studio/01 Intro.mp3");
    // The other 14 files are tagged a second time and count as tagged; only the read-only one
    // fails.
    const CliRun again = runCli({"tag", "-r", "Music"}, trees.cli);
    EXPECT_EQ(again.errLines(), (std::vector<std::string>{"Music/Band/Studio", "Cannot tag: 01 Intro.mp3 (read-only)",
                                                          "14 tagged, 0 unchanged, 0 skipped, 1 failed"}));
}

TEST(CommandLine, NamesThatAreNotUtf8AreWorkedOnAsStored)
{
    // Here e9 and ef stand alone, which UTF-8 does not allow, so any step that goes through text
    // would change the name.
    const std::string cafe = "caf\xe9";    // Latin-1, as old file systems stored it
    const std::string naive = "na\xefve";
    // Taking the "!" off the second name gives the third, which exists, so the rename has to be
    // refused.
    TwinTrees trees([&](const fs::path& root) {
        write(root / "Band" / "Live" / (cafe + ".mp3"), standardStream(BytesPerSecond));
        write(root / "Band" / "Live" / (naive + "!.mp3"), standardStream(BytesPerSecond));
        // Half as long as its neighbour, so a rename that replaced it would show in the
        // comparison.
        write(root / "Band" / "Live" / (naive + ".mp3"), standardStream(BytesPerSecond / 2));
    });
    const fs::path album = trees.window / Album;
    // The order matters and is the same for the command line below: convert adds .wav files, which
    // tag and m3u then work on, and the renaming comes last.
    windowCommand(album, filters::Mp3.mask, [](auto& c) { runConvert(c); });
    windowSetTag(album, openedFolderFields(album));
    windowCreateM3u(album, "Band");
    const std::vector<std::string> renameLines =
        windowCommand(album, filters::Audio.mask, [](auto& c) { runRemoveExcl(c); });

    // Each must succeed before the next starts, since the trees are compared only once at the end.
    for (const char* command : {"convert", "tag", "m3u"})
        EXPECT_EQ(runCli({command, "Band/Live"}, trees.cli).exitCode, 0) << command;
    const CliRun rename = runCli({"remove-mark", "Band/Live"}, trees.cli);
    // The refused rename counts as a failure, though the files themselves are as the window leaves
    // them.
    EXPECT_EQ(rename.exitCode, 1);
    EXPECT_EQ(snapshot(trees.cli), snapshot(trees.window));
    ASSERT_FALSE(renameLines.empty());
    // The name is written with its stored bytes, and the reason names the file in the way.
    EXPECT_TRUE(contains(rename.err, "Cannot rename: " + naive + "!.mp3 (" + naive + ".mp3 exists)\n")) << rename.err;
}

TEST(CommandLine, TypedTextAndTitlesAreComposedLikeTheWindowsFields)
{
    TempFolder tree;
    // Three bytes for what is a single byte, e9, once composed and written in Latin-1.
    const std::string decomposedE = "e\xcc\x81";  // e and a combining acute accent
    write(tree.path() / Album / ("01 Caf" + decomposedE + ".mp3"), standardStream(BytesPerSecond));
    const CliRun run = runCli({"tag", "--artist", "Beyonc" + decomposedE, "Band/Live"}, tree.path());
    // Ends the test here on a failure: without a tag the positions below would point into the
    // stream.
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Bytes file = readAll(tree.path() / Album / ("01 Caf" + decomposedE + ".mp3"));
    // In an ID3v1 tag three bytes of identifier come first, then 30 of title, so the artist starts
    // at 3 + 30 = 33.
    constexpr std::size_t TagSize = 128, TitleAt = 3, ArtistAt = 33;
    const std::string tag(reinterpret_cast<const char*>(file.data()) + file.size() - TagSize, TagSize);
    // Four letters and the first blank of the padding. The blank shows that no accent was left
    // over behind the e; the number "01" is not part of the title.
    EXPECT_EQ(tag.substr(TitleAt, 5), std::string("Caf\xe9 ", 5));
    // Seven letters and a blank: text typed as an argument is composed just like a title taken
    // from a name.
    EXPECT_EQ(tag.substr(ArtistAt, 8), std::string("Beyonc\xe9 ", 8));
}

// Reads what the child wrote to its terminal until `done` says enough, or it ends.
std::string readTerminal(int master, const std::function<bool(const std::string&)>& done)
{
    std::string seen;
    char buffer[4096];
    // `done` is asked before each read, so the loop does not block waiting for more once it has
    // enough.
    while (!done(seen)) {
        // On Linux a read from the master fails with an error when the child's side is closed,
        // instead of returning 0; both end the loop.
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0)
            break;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return seen;
}

TEST(CommandLine, CtrlCInTheMiddleOfACopyStopsCleanly)
{
    TempFolder tree;
    // Large enough to be copied for a good while; sparse, so quick to make.
    constexpr std::uintmax_t Large = std::uintmax_t{2} << 30;
    {
        // One byte is enough to create the file; the stream is closed at the end of the statement,
        // before the file is resized.
        std::ofstream(tree / "big.mp3").put('\xff');
    }
    // Gives the file its 2 GiB without writing them.
    fs::resize_file(tree / "big.mp3", Large);
    // The listing to be found again after the cancelled run.
    const std::vector<std::string> before = tree.names();

    int master = -1;
    // Made before the fork, so the child has little left to do but change folder and start the
    // program.
    const std::string program = cliPath().string();
    // Gives the child a terminal of its own, which is what makes it show the progress line this
    // test waits for.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    // Every way out of this block ends or replaces the child; without _exit it would go on as a
    // second copy of the test.
    if (child == 0) {
        if (::chdir(tree.path().c_str()) != 0)
            ::_exit(127);
        ::execl(program.c_str(), program.c_str(), "convert", "big.mp3", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The progress line shows bytes copied: the copy is under way.
    const std::regex underWay("0/1 files, [0-9.]+ (MiB|GiB)");
    // Returns as soon as bytes are reported, so the signal arrives in the middle of the copy and
    // not before it or after it.
    const std::string progress = readTerminal(master, [&](const std::string& seen) {
        return std::regex_search(seen, underWay);
    });
    ::kill(child, SIGINT);
    // Reads to the end of the output. It also keeps the terminal's buffer from filling up, which
    // would hold the child in a write and the wait below for good.
    const std::string rest = readTerminal(master, [](const std::string&) { return false; });
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(master);

    EXPECT_TRUE(std::regex_search(progress, underWay)) << progress;
    // The program must end by its own exit; death by the signal itself would not count.
    ASSERT_TRUE(WIFEXITED(status));
    // 128 + 2, the shell's usual code for a program stopped by SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 130) << progress << rest;
    EXPECT_TRUE(contains(rest, "Cancelled: 0 of 1 files done")) << rest;
    EXPECT_TRUE(contains(rest, "0 converted, 0 unchanged, 0 skipped, 0 failed, cancelled")) << rest;
    // Neither a half-written .wav nor a temporary file is left.
    EXPECT_EQ(tree.names(), before);
}

// A refusal is told alike by the dry run and by the real run: both come from
// the commands' own checks.
TEST(CommandLine, DryRunRefusesWhatTheRunRefuses)
{
    struct RefusalCase {
        const char* name;
        std::function<void(const fs::path& tree)> prepare;
        std::vector<std::string> arguments;  // without -n
    };
    // A real stream at the start, so the file passes as a song, and then a size that takes no room
    // on the disk.
    const auto sparse = [](const fs::path& path, std::uintmax_t size) {
        write(path, standardStream(BytesPerSecond));
        fs::resize_file(path, size);
    };
    // Each file alone is within 32 bits, but two make 2^32 + 2 bytes, more than the 32-bit size in
    // a wave header can hold.
    constexpr std::uintmax_t OverHalfOfAHeader = (std::uintmax_t{1} << 31) + 1;
    const std::vector<RefusalCase> cases{
        {"too large to wrap", [&](const fs::path& t) { sparse(t / "huge.mp3", std::uintmax_t{1} << 32); },
         {"convert", "huge.mp3"}},
        {"too short to hold a stream", [](const fs::path& t) { write(t / "s.wav", standardStream(99)); },
         {"to-mp3", "s.wav"}},
        {"not a standard stream", [](const fs::path& t) { write(t / "n.wav", Bytes(300, std::byte{7})); },
         {"to-mp3", "n.wav"}},
        {"a read-only output", [](const fs::path& t) { readOnly(t / Album / "05 Take.wav"); }, {"convert", "Band/Live"}},
        {"a read-only file to tag", [](const fs::path& t) { readOnly(t / Album / "01 Intro.mp3"); }, {"tag", "Band/Live"}},
        {"a name that is taken", [](const fs::path& t) { write(t / Album / "02 Wildfire.mp3", standardStream(16)); },
         {"remove-mark", "Band/Live"}},
        {"an artist no file name can hold", [](const fs::path&) {}, {"m3u", "--artist", "AC/DC", "Band/Live"}},
        {"a cut at the start", [](const fs::path&) {}, {"cut", "--bytes", "Band/Live/01 Intro.mp3", "0:00,000"}},
        {"a join too large for a header",
         [&](const fs::path& t) {
             // Both inputs are sparse, so even a run that wrongly started would be the only thing
             // to use disk space.
             sparse(t / "a.mp3", OverHalfOfAHeader);
             sparse(t / "b.mp3", OverHalfOfAHeader);
         },
         {"join", "--bytes", "a.mp3", "b.mp3"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tree;
        makeAlbum(tree.path() / Album);
        c.prepare(tree.path());
        std::vector<std::string> dryArguments = c.arguments;
        // Put behind the command's name, in front of its own options and names.
        dryArguments.insert(dryArguments.begin() + 1, "-n");
        // The dry run comes first and on the same tree: it changes nothing, so the real run meets
        // the same state.
        const CliRun planned = runCli(dryArguments, tree.path());
        const CliRun done = runCli(c.arguments, tree.path());
        std::vector<std::string> plannedLines = planned.errLines();
        std::vector<std::string> doneLines = done.errLines();
        // Checked before pop_back, which must not be called on an empty vector.
        ASSERT_FALSE(plannedLines.empty());
        ASSERT_FALSE(doneLines.empty());
        // Everything but the summary, which says "would be".
        plannedLines.pop_back();
        doneLines.pop_back();
        // Something must be left besides the summary, or the comparison would hold for two runs
        // that refused nothing.
        EXPECT_FALSE(plannedLines.empty()) << planned.err;
        EXPECT_EQ(plannedLines, doneLines) << "dry run:\n" << planned.err << "run:\n" << done.err;
        // The exit code must agree as well, not just the words.
        EXPECT_EQ(planned.exitCode, done.exitCode);
    }
}

// A link met in a walk could lead anywhere on the system: it is named and
// skipped, and the run still succeeds. A link the user names is followed.
TEST(CommandLine, RecursiveWalksDoNotWriteThroughLinksToFiles)
{
    TempFolder tree;
    write(tree / "Music/Band/Live/01 Intro.mp3", standardStream(BytesPerSecond));
    // A song, since Set Tag tags nothing else: what matters is where it lies.
    const Bytes outside = standardStream(BytesPerSecond / 4);
    write(tree / "elsewhere/passwd.mp3", outside);
    // The target counts from the folder of the link: three levels up from Music/Band/Live is the
    // tree itself.
    fs::create_symlink("../../../elsewhere/passwd.mp3", tree / "Music/Band/Live/02 evil.mp3");

    const CliRun tag = runCli({"tag", "-r", "Music"}, tree.path());
    EXPECT_EQ(tag.exitCode, 0) << tag.err;
    // The link counts as skipped and not as failed, which is why the exit code is 0.
    EXPECT_EQ(tag.errLines(), (std::vector<std::string>{"Link not followed: 02 evil.mp3",
                                                        "1 tagged, 0 unchanged, 1 skipped, 0 failed"}));
    EXPECT_EQ(readAll(tree / "elsewhere/passwd.mp3"), outside);
    // The ordinary song beside the link got its 128 byte tag: the link did not stop the walk.
    EXPECT_EQ(fs::file_size(tree / "Music/Band/Live/01 Intro.mp3"), BytesPerSecond + 128);

    const CliRun named = runCli({"tag", "Music/Band/Live/02 evil.mp3"}, tree.path());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    // 4000 + 128 bytes in the target itself, so the tag went through the link and did not replace
    // it.
    EXPECT_EQ(fs::file_size(tree / "elsewhere/passwd.mp3"), outside.size() + 128);
}

// Names may hold what a terminal takes for commands. On a terminal they are
// shown as ls shows them; to a pipe they stay as stored, for scripts.
TEST(CommandLine, NamesReachATerminalSafelyAndAPipeAsStored)
{
    struct NameCase {
        const char* what;
        std::string name;
        std::string shown;
    };
    // A control character becomes one "?", also where it takes two bytes, as c2 9b does; of bytes
    // that are not UTF-8 each gets its own. Some literals are split because a hex escape would
    // otherwise swallow the digit that follows.
    const std::vector<NameCase> cases{
        {"escape", "a\x1b[2Jred.mp3", "a?[2Jred.mp3"},
        {"control sequence introducer", "b\xc2\x9b" "2J.mp3", "b?2J.mp3"},
        {"its byte alone", "c\x9b" "2J.mp3", "c?2J.mp3"},
        {"operating system command ended by a bell", "d\x1b]0;owned\x07.mp3", "d?]0;owned?.mp3"},
        {"carriage return", "e\rfake.mp3", "e?fake.mp3"},
        {"bytes that are not UTF-8", "f\xff\xfe.mp3", "f??.mp3"},
        {"delete", "g\x7f.mp3", "g?.mp3"},
        {"letters of every language", "h caf\xc3\xa9 \xe6\x97\xa5.mp3", "h caf\xc3\xa9 \xe6\x97\xa5.mp3"},
    };
    TempFolder tree;
    // The folder's name holds control characters too, as it is printed in front of each file and
    // as a heading.
    const std::string folder = "Band \x1b]0;title\x07";
    for (const NameCase& c : cases) {
        write(tree / folder / c.name, standardStream(BytesPerSecond));
        // Read-only, so that tag has to print a line with each of these names.
        readOnly(tree / folder / c.name);
    }
    write(tree / "Other/01 x.mp3", standardStream(BytesPerSecond));

    // On the terminal both streams arrive in `out`, which is why the refusals are looked for there
    // and in `err` for the piped runs.
    const CliRun lengths = runCliOnTerminal({"length", folder}, tree.path());
    const CliRun tags = runCliOnTerminal({"tag", "-r", "."}, tree.path());
    const CliRun piped = runCli({"length", folder}, tree.path());
    const CliRun pipedTags = runCli({"tag", "-r", "."}, tree.path());
    // None of these bytes occurs in the accented and Chinese letters of the last name, so any hit
    // is one that should have been replaced.
    for (const CliRun* terminal : {&lengths, &tags})
        for (const char unsafe : {'\x1b', '\x07', '\x9b', '\x7f', '\xff'})
            EXPECT_EQ(terminal->out.find(unsafe), std::string::npos) << static_cast<int>(unsafe) << "\n" << terminal->out;
    // The terminal turns each line end into CR LF, hence the "\r\n" here and below.
    EXPECT_TRUE(contains(tags.out, "./Band ?]0;title?\r\n")) << tags.out;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(contains(lengths.out, "Band ?]0;title?/" + c.shown + "\r\n")) << lengths.out;
        EXPECT_TRUE(contains(tags.out, "Cannot tag: " + c.shown + " (read-only)")) << tags.out;
        // Through a pipe the name comes out byte for byte, so a script can use it to open the
        // file.
        EXPECT_TRUE(contains(piped.out, folder + "/" + c.name + "\n")) << piped.out;
        EXPECT_TRUE(contains(pipedTags.err, "Cannot tag: " + c.name + " (read-only)\n")) << pipedTags.err;
    }
}

}  // namespace
}  // namespace kelbrin::test

namespace kelbrin::test {
namespace {

TEST(CommandLine, TagRefusesFilesThatHoldNoAudioAndLeavesThemAlone)
{
    TempFolder tree;
    const fs::path album = tree.path() / "Band" / "Live";
    write(album / "01 Intro.mp3", standardStream(BytesPerSecond));
    // Just enough of a picture to be known by its first bytes; the name alone would not prove that
    // the content is looked at.
    write(album / "cover.jpg", concat({Bytes{std::byte{0xFF}, std::byte{0xD8}, std::byte{0xFF}, std::byte{0xE0}}, bytesOf("JFIF")}));
    write(album / "Live.m3u", bytesOf("01 Intro.mp3\r\n"));
    write(album / "readme.txt", bytesOf("notes\n"));
    // The dry run must give the same refusal and count it, before the real run is tried on the
    // same files.
    const CliRun dryRun = runCli({"tag", "-n", "Band/Live/01 Intro.mp3", "Band/Live/cover.jpg"}, tree.path());
    EXPECT_TRUE(contains(dryRun.err, "Not an MP3 file: cover.jpg")) << dryRun.err;
    EXPECT_TRUE(contains(dryRun.err, "would be 1 tagged, 0 unchanged, 0 skipped, 1 failed")) << dryRun.err;
    const CliRun run = runCli({"tag", "Band/Live/01 Intro.mp3", "Band/Live/cover.jpg", "Band/Live/Live.m3u", "Band/Live/readme.txt"},
                              tree.path());
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> lines = run.errLines();
    // Each refusal names the kind of content found; three of the four files are refused and the
    // song is still tagged.
    for (const char* line : {"Not an MP3 file: cover.jpg (a JPEG picture)", "Not an MP3 file: Live.m3u (text)",
                             "Not an MP3 file: readme.txt (text)",
                             "1 tagged, 0 unchanged, 0 skipped, 3 failed"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in:\n" << run.err;
    // A tag added at the end would show here, as the files are compared in full.
    EXPECT_EQ(readAll(album / "Live.m3u"), bytesOf("01 Intro.mp3\r\n"));
    EXPECT_EQ(readAll(album / "readme.txt"), bytesOf("notes\n"));
    EXPECT_EQ(readAll(album / "01 Intro.mp3").size(), BytesPerSecond + 128);
}

// Sets a variable of the environment for the programs started while in scope.
class ChildEnvironment {
public:
    ChildEnvironment(const char* name, const std::string& value) : name_(name)
    {
        // The old value is copied before setenv, which may make the pointer from getenv invalid.
        if (const char* earlier = std::getenv(name))
            earlier_ = earlier;
        ::setenv(name, value.c_str(), 1);
    }
    // Puts back the old value, or removes the variable if there was none: set to nothing is not
    // the same as not set.
    ~ChildEnvironment()
    {
        if (earlier_)
            ::setenv(name_, earlier_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, and at the wrong moment.
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

private:
    // Kept as a pointer, so the name must outlive the object; the tests pass literals.
    const char* name_;
    // Empty when the variable was not set before.
    std::optional<std::string> earlier_;
};

// The disk takes the new names but fails to flush their folder: each change
// stays as a run on a sound disk makes it, is told on standard error as not
// confirmed, and counts as failed.
TEST(CommandLine, ChangesTheDiskDoesNotConfirmAreToldAndCountedFailed)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> errLines;
    };
    const std::string written = "Written, but not confirmed on the disk: ";
    // The error lines are the whole of standard error. A cut writes two files, and both are told
    // in one line but counted as one failure.
    const Case cases[] = {
        {"convert", {"convert", "Band/Live/01 Intro.mp3"},
         {written + "01 Intro.wav (disk error)", "0 converted, 0 unchanged, 0 skipped, 1 failed"}},
        {"remove-mark", {"remove-mark", "Band/Live/02 Wildfire!.mp3"},
         {"Renamed, but not confirmed on the disk: 02 Wildfire!.mp3 (disk error)",
          "0 renamed, 0 unchanged, 0 skipped, 1 failed"}},
        {"tag rewrites a file whose ID3v2 tag outgrows its room", {"tag", "--add-id3v2", "Band/Live/01 Intro.mp3"},
         {written + "01 Intro.mp3 (disk error)", "0 tagged, 0 unchanged, 0 skipped, 1 failed"}},
        {"cut", {"cut", "--bytes", "Band/Live/01 Intro.mp3", "0:01", "-o", "part"},
         {written + "part1.wav (disk error) " + written + "part2.wav (disk error)",
          "0 cut, 0 unchanged, 0 skipped, 1 failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwinTrees trees([](const fs::path& root) { makeAlbum(root / Album); });
        // Here the `window` twin is run by kelbrin-cli as well, without the failing flush, and
        // serves as the model for the result.
        ASSERT_EQ(runCli(c.arguments, trees.window).exitCode, 0);
        // Declared outside the block, so the result is still there when the environment has been
        // put back.
        CliRun run;
        {
            // The library loaded in front of the program makes the flush of a folder fail; it must
            // not be in force for the first run.
            const ChildEnvironment preload("LD_PRELOAD", FAIL_FOLDER_FLUSH_PATH);
            // A sanitizer's runtime would rather be loaded first.
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            // The setting is added behind options that are there already, so those stay in force.
            const ChildEnvironment loadOrder("ASAN_OPTIONS",
                                             std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0");
            run = runCli(c.arguments, trees.cli);
        }
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.errLines(), c.errLines);
        // Told as failed, but still done: the files must equal those of the run that could flush.
        EXPECT_EQ(snapshot(trees.cli), snapshot(trees.window));
    }
}

TEST(CommandLine, AddId3v2PutsNoTagInFrontOfAWaveFile)
{
    TempFolder tree;
    const fs::path album = tree.path() / "Band" / "Live";
    write(album / "01 Intro.mp3", standardStream(BytesPerSecond));
    write(album / "05 Take.mp3", standardStream(BytesPerSecond));
    CopyBuffer buffer = makeCopyBuffer();
    wrapMp3(album, "05 Take.mp3", buffer);
    // Leaves a wave file that came from kelbrin's own wrapping, without its song beside it.
    fs::remove(album / "05 Take.mp3");
    // The bytes before any tag, for comparison after both runs.
    const Bytes wave = readAll(album / "05 Take.wav");
    const std::vector<std::string> arguments{"tag", "--add-id3v2", "Band/Live/01 Intro.mp3", "Band/Live/05 Take.wav"};
    const std::string line = "ID3v2 not added to a wave file: 05 Take.wav";

    std::vector<std::string> dryArguments = arguments;
    dryArguments.insert(dryArguments.begin() + 1, "-n");
    const CliRun dryRun = runCli(dryArguments, tree.path());
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_TRUE(contains(dryRun.out, "Would tag: 05 Take.wav (")) << dryRun.out;
    // The note is joined to the plan line of its file, behind a semicolon, and not printed as a
    // refusal.
    EXPECT_TRUE(contains(dryRun.out, "; " + line + "\n")) << dryRun.out;
    EXPECT_EQ(readAll(album / "05 Take.wav"), wave);

    const CliRun run = runCli(arguments, tree.path());
    // The note is no failure: the wave file still gets its ID3v1 tag and counts as tagged.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = run.errLines();
    for (const std::string& expected : {line, std::string("2 tagged, 0 unchanged, 0 skipped, 0 failed")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << " in:\n" << run.err;
    const Bytes after = readAll(album / "05 Take.wav");
    // Exactly one ID3v1 tag longer; any ID3v2 tag would make it grow by more.
    ASSERT_EQ(after.size(), wave.size() + 128);
    // The wave header must still be at the very start, so all bytes in front of the tag have to be
    // unchanged.
    EXPECT_EQ(Bytes(after.begin(), after.end() - 128), wave);
    // The first three of the last 128 bytes: 128 - 125 = 3.
    EXPECT_EQ(Bytes(after.end() - 128, after.end() - 125), bytesOf("TAG"));
    EXPECT_EQ(runCli({"length", "Band/Live/05 Take.wav"}, tree.path()).exitCode, 0);
    // The MP3 file beside it gets its tag.
    if (contains(runCli({"--version"}, tree.path()).out, "TagLib")) {
        // The first letter of "ID3". Checked only in builds that name TagLib in their version.
        EXPECT_EQ(readAll(album / "01 Intro.mp3").at(0), std::byte{'I'});
    }
}

// A JSON value of the output, as Python's json module reads it: the test
// does not parse JSON itself.
std::string jsonValue(const std::string& json, const fs::path& folder, const std::string& expression)
{
    // Both files are written anew on each call, into a folder that the caller gives; the tests
    // pass the top of the tree after the listing has been made.
    const fs::path file = folder / "show.json";
    // The stream is a temporary, closed at the end of the statement, so Python finds the file
    // complete.
    std::ofstream(file, std::ios::binary) << json;
    const fs::path out = folder / "value.txt";
    // `expression` stands inside double quotes of the shell, so it must hold no double quote,
    // dollar sign or backquote; Python strings in it use single quotes.
    const std::string command = "/usr/bin/python3 -c \"import json, sys; d = json.load(open(sys.argv[1], encoding='utf-8')); "
                                "sys.stdout.write(str(" + expression + "))\" '" + file.string() + "' > '" + out.string() + "'";
    // Also the answer when the JSON is well-formed but the expression fails on it, for example for
    // a field that is not there.
    if (std::system(command.c_str()) != 0)
        return "(not JSON)";
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string hexOf(std::string_view bytes)
{
    static constexpr std::string_view Digits = "0123456789abcdef";
    std::string hex;
    for (const char byte : bytes) {
        // Without the cast a byte such as e9 could be a negative char and give a wrong index; with
        // it the result is "e9".
        hex += Digits[static_cast<unsigned char>(byte) >> 4];
        hex += Digits[static_cast<unsigned char>(byte) & 0xF];
    }
    return hex;
}

// Names are bytes that need not be UTF-8, nor free of control characters;
// JSON is UTF-8 with control characters escaped. A name that is not UTF-8
// shows U+FFFD in its field and its stored bytes in base64 beside it.
TEST(CommandLine, ShowJsonIsValidUtf8WhateverTheNames)
{
    TempFolder tree;
    const std::string latin1 = "caf\xe9 \xff\xfe.mp3";
    const std::string controls = "tab\tand\x01.mp3";
    write(tree.path() / Album / latin1, standardStream(BytesPerSecond));
    write(tree.path() / Album / controls, standardStream(BytesPerSecond));

    const CliRun json = runCli({"show", "--json", "Band/Live"}, tree.path());
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // The backslashes are doubled for C++: the output has to hold the escapes, not the characters
    // themselves.
    EXPECT_TRUE(contains(json.out, "tab\\tand\\u0001.mp3")) << json.out;
    // The two entries are told apart by whether they have a `fileBytes` field, so the test does
    // not depend on their order.
    const std::string odd = "[e for e in d if 'fileBytes' in e]";
    const std::string plain = "[e for e in d if 'fileBytes' not in e]";
    EXPECT_EQ(jsonValue(json.out, tree.path(), "(len(" + odd + "), len(" + plain + "))"), "(1, 1)");
    // Compared as hex digits, which pass through the shell and Python's output unchanged. Three
    // bytes of the name are not UTF-8, so three times EF BF BD is expected.
    EXPECT_EQ(jsonValue(json.out, tree.path(), odd + "[0]['file'].encode().hex()"),
              hexOf("Band/Live/caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD.mp3"));
    // With `validate` Python refuses characters outside the base64 alphabet instead of passing
    // over them.
    const std::string storedBytes = "__import__('base64').b64decode(" + odd + "[0]['fileBytes'], validate=True)";
    EXPECT_EQ(jsonValue(json.out, tree.path(), storedBytes + ".hex()"), hexOf("Band/Live/" + latin1));
    // The escapes must turn back into the tab and the 01 of the stored name.
    EXPECT_EQ(jsonValue(json.out, tree.path(), plain + "[0]['file'].encode().hex()"), hexOf("Band/Live/" + controls));
}

TEST(CommandLine, ShowPrintsWhatTheTagsHold)
{
    TempFolder tree;
    const fs::path album = tree.path() / "Band" / "Live";
    write(album / "01 Intro.mp3", standardStream(BytesPerSecond));
    write(album / "02 Caf\u00e9.mp3", standardStream(BytesPerSecond));
    write(album / "03 Bare.mp3", standardStream(BytesPerSecond));
    // A file that brings its own ID3v2 tag, which kelbrin-cli is not asked to change here.
    write(album / "04 Old.mp3", concat({id3v2Tag(300), standardStream(BytesPerSecond)}));
    // Only the first two are tagged, so the listing covers files with new tags, with none and with
    // an old one.
    ASSERT_EQ(runCli({"tag", "--year", "2001", "--add-id3v2", "Band/Live/01 Intro.mp3", "Band/Live/02 Caf\u00e9.mp3"},
                     tree.path()).exitCode, 0);

    const CliRun text = runCli({"show", "Band/Live/01 Intro.mp3", "Band/Live/03 Bare.mp3"}, tree.path());
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(contains(text.out, "Band/Live/01 Intro.mp3\n")) << text.out;
    EXPECT_TRUE(contains(text.out, "  ID3v1\n    title    Intro\n    artist   Band\n    album    Live\n    year     2001\n"))
        << text.out;
    // A file without tags gets its entry all the same.
    EXPECT_TRUE(contains(text.out, "Band/Live/03 Bare.mp3\n  no tags\n")) << text.out;

    const CliRun json = runCli({"show", "--json", "-r", "Band"}, tree.path());
    EXPECT_EQ(json.exitCode, 0) << json.err;
    // All four files are listed, the untagged one too. They come in name order, which the numbers
    // in d[0] to d[3] below rely on.
    EXPECT_EQ(jsonValue(json.out, tree.path(), "len(d)"), "4");
    EXPECT_EQ(jsonValue(json.out, tree.path(), "d[0]['file']"), "Band/Live/01 Intro.mp3");
    EXPECT_EQ(jsonValue(json.out, tree.path(), "d[0]['id3v1']['title']"), "Intro");
    // JSON's null, as Python prints it: the field is there but has no tag.
    EXPECT_EQ(jsonValue(json.out, tree.path(), "d[2]['id3v1']"), "None");
    EXPECT_EQ(jsonValue(json.out, tree.path(), "d[3]['id3v2']['version']"), "2.3");
    // Some builds have no TagLib; what it writes and reads is checked only where the version names
    // it.
    if (contains(runCli({"--version"}, tree.path()).out, "TagLib")) {
        EXPECT_EQ(jsonValue(json.out, tree.path(), "d[0]['id3v2']['version']"), "2.4");
        EXPECT_EQ(jsonValue(json.out, tree.path(), "d[1]['id3v2']['title']"), "Caf\u00e9");
        // The track comes from the "02" at the start of the file name, as it was not given on the
        // command line.
        EXPECT_EQ(jsonValue(json.out, tree.path(), "d[1]['id3v2']['track']"), "2");
        EXPECT_EQ(jsonValue(json.out, tree.path(), "d[3]['id3v2']['title']"), "Title");
    }
}

}  // namespace
}  // namespace kelbrin::test
