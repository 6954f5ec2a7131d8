// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts/messages.h"
#include "commands/editor/cut.h"
#include "commands/editor/cutposition.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "editor_fixtures.h"
#include "folderstate.h"
#include "windowslimits.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// Both separators are there but no digit is. The parse table expects no value for it, and the
// refusal table expects the box that asks for a position.
constexpr const char* Untouched = "   :  ,   ";

// A row without bytes is text that must be refused; otherwise bytes is the count that cutByteCount
// has to give for the parsed position.
struct ParseCase {
    const char* text;
    std::optional<std::int64_t> bytes;
};

class CutPositions : public testing::TestWithParam<ParseCase> {};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. The quotes make leading and trailing blanks visible in a failure.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

// Loads `names` from `folder` and cuts File 1.
EditOutcome cut(const TempFolder& folder, const std::string& first, const std::string& baseName,
                std::string_view position, const std::string& second = {})
{
    FilePair pair;
    const PairLoadResult load = pair.load(folder.path(), first, second);
    // An ASSERT cannot stand here, as it returns nothing and this function returns an outcome.
    // After a failed load the cut is therefore still tried, and the test is already marked as
    // failed.
    EXPECT_TRUE(load.loaded) << load.error;
    CopyBuffer buffer = makeCopyBuffer();
    return runCut(pair, baseName, position, buffer);
}

}  // namespace

TEST_P(CutPositions, ReadAsTyped)
{
    const std::optional<CutPosition> position = parseCutPosition(GetParam().text);
    // This has to stop the test on a mismatch: past it, a parsed position means that the row has
    // bytes too, so both dereferences below are valid.
    ASSERT_EQ(position.has_value(), GetParam().bytes.has_value());
    if (position) {
        // A millisecond is 16 bytes of the standard stream, so " 0:40,000" gives 40,000 * 16 =
        // 640,000.
        EXPECT_EQ(cutByteCount(*position), *GetParam().bytes);
    }
}

// Rows are named by index, since GoogleTest allows only letters, digits and underscores in a test
// name and the texts hold blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Table, CutPositions, testing::Values(
    ParseCase{" 0:40,000", 640'000},
    ParseCase{" 0: 0,0  ", 0},
    // Milliseconds are the number typed: 5 is 5 ms, not 500.
    ParseCase{" 0: 0,5  ", 80},
    ParseCase{" 0:99,000", 99 * 16'000},
    ParseCase{"99:59,999", ((99 * 60 + 59) * 1000 + 999) * 16},
    ParseCase{"12:34,567", ((12 * 60 + 34) * 1000 + 567) * 16},
    // Any single character separates.
    ParseCase{"1.2.3", ((1 * 60 + 2) * 1000 + 3) * 16},
    ParseCase{Untouched, std::nullopt},
    ParseCase{"", std::nullopt},
    ParseCase{" 1 :05,000", std::nullopt},
    ParseCase{" 1:  ,000", std::nullopt},
    ParseCase{" 1:05,   ", std::nullopt},
    ParseCase{" 1:05", std::nullopt},
    ParseCase{"-1:05,000", std::nullopt},
    ParseCase{"1234567890:0,0", std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& info) { return "case" + std::to_string(info.index); });

namespace {

// The text in what is also the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct CutCase {
    const char* what;
    bool wrapped;
    bool tagged;
    const char* position;
    std::size_t firstCount;  // stream bytes in the first part
};

class Cutting : public testing::TestWithParam<CutCase> {};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

// The expected files are built from the bare stream, never from the wrapped input, so a header of
// the input that leaked into a part would show as a difference.
TEST_P(Cutting, SplitsTheStreamAtTheByteCount)
{
    const CutCase& c = GetParam();
    TempFolder folder;
    // The audio lasts 100 s (1,600,000 / 16 = 100,000 ms). The tag comes after it and counts as
    // part of the stream, so it belongs to whichever part holds the stream's end.
    const Bytes stream = concat({standardStream(1'600'000), c.tagged ? tagRecord() : Bytes{}});
    folder.write("song.mp3", c.wrapped ? wrapped(stream, c.tagged) : stream);

    const EditOutcome outcome = cut(folder, "song.mp3", "x", c.position);
    ASSERT_TRUE(outcome.succeeded()) << outcome.error;

    const Bytes firstData = slice(stream, 0, c.firstCount);
    const Bytes rest = slice(stream, c.firstCount);
    // The first part can end in the tag only when it takes the whole stream, tag included.
    const bool firstEndsInTag = c.tagged && c.firstCount == stream.size();
    // The second part holds the stream's end, but counts as tagged only if the tag's 128 bytes are
    // all in it. In the last row the cut leaves 16 bytes of audio and then the whole tag.
    const bool secondEndsInTag = c.tagged && rest.size() >= 128;
    EXPECT_EQ(folder.read("x1.wav"), wrapped(firstData, firstEndsInTag));
    // The rest may begin in the middle of a frame, so the second part gets a frame start in front
    // of it. The first part begins where the stream does and gets none.
    EXPECT_EQ(folder.read("x2.wav"), wrapped(concat({frameStart(), rest}), secondEndsInTag));
    // Nothing else appears, temporary files included.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"song.mp3", "x1.wav", "x2.wav"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Cutting, testing::Values(
    CutCase{"mid_file", false, false, " 0:40,000", 640'000},
    CutCase{"mid_file_wrapped_and_tagged", true, true, " 0:40,000", 640'000},
    CutCase{"five_milliseconds", false, false, " 0: 0,5  ", 80},
    // The last millisecond before the end: the tag goes with the second part.
    CutCase{"just_before_the_end", true, true, " 1:39,999", 1'599'984}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.what); });

// The second part's frame start is followed by bytes from inside a frame:
// audio that only looks like an Info header there is copied as it is.
TEST(Cut, LeavesAudioThatLooksLikeAnInfoHeaderAlone)
{
    // This must agree with the position typed below: 1,000 ms * 16 = 16,000 bytes.
    constexpr std::size_t CutAt = 16'000;
    constexpr std::size_t InfoOffsetInFrame = 36;
    Bytes stream = standardStream(32'000);
    // The explicit length keeps the zero bytes; built from the bare literal, the string would end
    // after "Info".
    const Bytes lookalike = bytesOf(std::string("Info\0\0\0\x0f", 8));
    // The second part is the frame start followed by the stream from CutAt. With a frame start of
    // n bytes, stream offset 16,000 + 36 - n lands at offset 36 of that part, just where an Info
    // header would be looked for.
    std::copy(lookalike.begin(), lookalike.end(), stream.begin() + CutAt + InfoOffsetInFrame - frameStart().size());
    TempFolder folder;
    folder.write("song.mp3", stream);
    ASSERT_TRUE(cut(folder, "song.mp3", "x", " 0:01,000").succeeded());
    EXPECT_EQ(folder.read("x2.wav"), wrapped(concat({frameStart(), slice(stream, CutAt)})));
}

// An Info header says "constant rate", but a stream is the standard stream
// only when every frame keeps its rate: this one is measured and cut on its frames.
TEST(Cut, AnInfoHeaderOverFramesOfTwoRatesIsNoStandardStream)
{
    constexpr std::size_t InfoOffsetInFrame = 36;
    // A frame at 44,100 Hz takes 144 * bit rate / sample rate bytes, rounded down: 144 * 128,000 /
    // 44,100 gives 417, and 160,000 gives 522.
    constexpr std::size_t FrameOf128Kbps = 417;
    constexpr std::size_t FrameOf160Kbps = 522;
    // Only the third header byte differs between the two rates, and size must match it, or the
    // next header would not be where this frame's length says. The rest of the frame is zero.
    auto frame = [](unsigned char rateByte, std::size_t size) {
        Bytes bytes(size, std::byte{0});
        const unsigned char header[] = {0xFF, 0xFB, rateByte, 0x44};
        std::copy(std::begin(header), std::end(header), reinterpret_cast<unsigned char*>(bytes.data()));
        return bytes;
    };
    Bytes stream = frame(0x90, FrameOf128Kbps);
    const Bytes info = bytesOf(std::string("Info\0\0\0\x0f", 8));
    std::copy(info.begin(), info.end(), stream.begin() + InfoOffsetInFrame);
    // Only one of these 40 frames has the other rate. They last about 26 ms each, some 1.04 s in
    // all, so the cut at half a second lies well inside.
    for (int i = 0; i < 40; ++i)
        stream = concat({stream, i == 3 ? frame(0xA0, FrameOf160Kbps) : frame(0x90, FrameOf128Kbps)});
    TempFolder folder;
    folder.write("song.mp3", stream);
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "song.mp3", {}).loaded);
    EXPECT_FALSE(pair.file(0)->isStandard());
    // The cut below loads the same file again through a pair of its own.
    pair.close();
    ASSERT_TRUE(cut(folder, "song.mp3", "x", " 0:00,500").succeeded());
    // Parts of a stream that is not standard keep the .mp3 ending, while those of a standard one
    // are wrapped as .wav.
    EXPECT_TRUE(folder.exists("x1.mp3"));
    EXPECT_TRUE(folder.exists("x2.mp3"));
    EXPECT_FALSE(folder.exists("x1.wav"));
}

TEST(Cut, ReplacesAnOrdinaryFileOfTheOutputName)
{
    TempFolder folder;
    folder.write("song.mp3", standardStream(32'000));
    folder.write("x1.wav", bytesOf("old"));
    ASSERT_TRUE(cut(folder, "song.mp3", "x", " 0:01,000").succeeded());
    EXPECT_EQ(folder.read("x1.wav"), wrapped(slice(standardStream(32'000), 0, 16'000)));
}

// The base name is taken relative to the listed folder and may lead into a subfolder. The part
// number and ending are appended to it, so "sub/a + b" becomes "sub/a + b1.wav". A loaded File 2
// changes nothing in this.
TEST(Cut, NamesOutputsAfterTheBaseNameInTheListedFolder)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "sub");
    folder.write("a.mp3", standardStream(32'000));
    folder.write("b.mp3", standardStream(16'000));
    ASSERT_TRUE(cut(folder, "a.mp3", "sub/a + b", " 0:01,000", "b.mp3").succeeded());
    EXPECT_TRUE(folder.exists("sub/a + b1.wav"));
    EXPECT_TRUE(folder.exists("sub/a + b2.wav"));
}

// --- refusals: nothing is written -------------------------------------------

namespace {

// The function in prepare sets up what stands in the way, after the two input files are written
// and before the folder's state is noted. The error is compared as a whole, not by its start.
struct CutRefusal {
    const char* what;
    std::function<void(const TempFolder&)> prepare;
    const char* baseName;
    const char* position;
    std::string error;
};

class CutRefusals : public testing::TestWithParam<CutRefusal> {};

void PrintTo(const CutRefusal& c, std::ostream* out) { *out << c.what; }

}  // namespace

TEST_P(CutRefusals, WriteNothing)
{
    const CutRefusal& r = GetParam();
    TempFolder folder;
    // File 1 already has the name of a first part, so the base name "x" aims the output at the
    // loaded file itself. Its 32,000 bytes of stream last 2 s, the length quoted in the position
    // errors.
    folder.write("x1.wav", wrapped(standardStream(32'000)));
    folder.write("b.mp3", standardStream(16'000));
    try {
        r.prepare(folder);
    } catch (const std::filesystem::filesystem_error&) {
        // Only a system that forbids symbolic links excuses a failed preparation; any other file
        // system error is thrown on and fails the test.
        if (!symbolicLinksAllowed())
            GTEST_SKIP() << NoSymbolicLinks;
        throw;
    }
    // Noted after prepare, so the links, folders and files it made count as already there, and
    // only what the cut adds or removes shows up.
    const std::vector<std::string> before = folder.names();
    const Bytes loaded = folder.read("x1.wav");

    const EditOutcome outcome = cut(folder, "x1.wav", r.baseName, r.position, "b.mp3");

    EXPECT_EQ(outcome.error, r.error);
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read("x1.wav"), loaded);
}

// A position must lie strictly between the start and the end: 0 ms and 2,000 ms are both refused,
// as either would leave one part without audio.
INSTANTIATE_TEST_SUITE_P(Table, CutRefusals, testing::Values(
    CutRefusal{"incomplete_position", [](const TempFolder&) {}, "y", Untouched,
            std::string(messages::InsertCutPosition)},
    // File 1 holds 2 s of stream behind its header.
    CutRefusal{"position_zero", [](const TempFolder&) {}, "y", " 00:00,000",
            "The cut position must lie inside File 1 (0:02,000)"},
    CutRefusal{"position_at_the_end", [](const TempFolder&) {}, "y", " 00:02,000",
            "The cut position must lie inside File 1 (0:02,000)"},
    CutRefusal{"position_past_the_end", [](const TempFolder&) {}, "y", " 05:00,000",
            "The cut position must lie inside File 1 (0:02,000)"},
    CutRefusal{"output_is_file_1", [](const TempFolder&) {}, "x", " 0:01,000",
            "Would overwrite a loaded file: x1.wav"},
    CutRefusal{"output_links_to_file_2",
            [](const TempFolder& f) { std::filesystem::create_symlink("b.mp3", f / "y2.wav"); }, "y", " 0:01,000",
            "Would overwrite a loaded file: y2.wav"},
    CutRefusal{"output_is_a_hard_link_to_file_1",
            [](const TempFolder& f) { std::filesystem::create_hard_link(f / "x1.wav", f / "y1.wav"); }, "y",
            " 0:01,000", "Would overwrite a loaded file: y1.wav"},
    CutRefusal{"read_only_output",
            [](const TempFolder& f) {
                f.write("y2.wav", bytesOf("keep"));
                // The order matters: the content has to be written while the file can still be
                // written to.
                std::filesystem::permissions(f / "y2.wav", std::filesystem::perms::owner_read);
            },
            "y", " 0:01,000", "Cannot write: y2.wav (read-only)"},
    CutRefusal{"missing_folder", [](const TempFolder&) {}, "nowhere/y", " 0:01,000",
               "Cannot write: nowhere/y1.wav (no such file or folder)"},
    // The second part cannot take its name: the first must not stay behind.
    CutRefusal{"second_name_taken_by_a_folder",
            [](const TempFolder& f) { std::filesystem::create_directory(f / "y2.wav"); }, "y", " 0:01,000",
            "Cannot write: y2.wav (a folder has that name)"}),
    [](const testing::TestParamInfo<CutRefusal>& info) { return std::string(info.param.what); });

// Unlike the row above with the same folder in the way, a first part from an earlier cut exists
// here, so removing the new first part is not enough: the old content must be there afterwards.
TEST(Cut, AFailedSecondPartLeavesAnEarlierFirstPartAsItWas)
{
    TempFolder folder;
    folder.write("song.mp3", standardStream(32'000));
    folder.write("y1.wav", bytesOf("an earlier cut, kept"));
    std::filesystem::create_directory(folder / "y2.wav");

    EXPECT_EQ(cut(folder, "song.mp3", "y", " 0:01,000").error, "Cannot write: y2.wav (a folder has that name)");
    EXPECT_EQ(folder.read("y1.wav"), bytesOf("an earlier cut, kept"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"song.mp3", "y1.wav", "y2.wav"}));
}

// A clean run counts the calls that can be made to fail; then each number in turn is broken in a
// fresh folder, so a step added to the cut is covered without a change here.
TEST(Cut, AnEarlierFirstPartSurvivesAnyOneBrokenCall)
{
    const Bytes earlier = bytesOf("an earlier cut, kept");
    int calls = 0;
    {
        TempFolder folder;
        folder.write("song.mp3", standardStream(32'000));
        folder.write("y1.wav", earlier);
        // The index -1 matches no call, so this run only counts.
        FaultInjection counting(-1, faults::Effect::None);
        ASSERT_TRUE(cut(folder, "song.mp3", "y", " 0:01,000").succeeded());
        calls = counting.calls();
    }
    for (int broken = 0; broken < calls; ++broken) {
        TempFolder folder;
        folder.write("song.mp3", standardStream(32'000));
        folder.write("y1.wav", earlier);
        FilePair pair;
        // Loading comes before the fault is set, so call 0 is the first one that runCut makes. The
        // count above was taken around cut, which loads as well.
        ASSERT_TRUE(pair.load(folder.path(), "song.mp3", {}).loaded);
        CopyBuffer buffer = makeCopyBuffer();
        EditOutcome outcome;
        faults::Call brokenCall = faults::Call::Count;
        {
            FaultInjection fault(broken, faults::Effect::Fail);
            outcome = runCut(pair, "y", " 0:01,000", buffer);
            brokenCall = fault.brokenCall();
        }
        pair.close();
        SCOPED_TRACE(std::string("broken call ") + std::to_string(broken) + ": " + callName(brokenCall));
        // A folder that cannot be flushed once both parts are in place is
        // told, and the parts stay whole.
        const bool bothPlaced = folder.exists("y2.wav") && folder.read("y1.wav") != earlier;
        // A round may succeed despite its broken call, and then nothing is asked of the parts
        // here. A failed round must leave the earlier first part and no second one, except for the
        // late flush described above.
        if (!outcome.succeeded() && !(brokenCall == faults::Call::Flush && bothPlaced)) {
            EXPECT_EQ(folder.read("y1.wav"), earlier);
            EXPECT_FALSE(folder.exists("y2.wav"));
        }
        // Only a removal that fails can leave a hidden file behind.
        if (brokenCall != faults::Call::Remove) {
            // Searching backwards from position 0 can match only at the start, so this tests for
            // the prefix alone.
            for (const std::string& name : folder.names())
                EXPECT_NE(name.rfind(".kelbrin-", 0), 0u) << name;
        }
    }
}

// Every rename after the first fails: the second part cannot take its name
// and the first part cannot be taken back either. The box says so, and the
// earlier file is still in the folder, under a hidden name.
TEST(Cut, AFirstPartThatCannotBeTakenBackIsReported)
{
    const Bytes earlier = bytesOf("an earlier cut, kept");
    TempFolder folder;
    folder.write("song.mp3", standardStream(32'000));
    folder.write("y1.wav", earlier);
    // Static, so that the hook's lambda can count without a capture. It is set to zero separately
    // because the value would otherwise carry over when the test is repeated in one process.
    static int renames;
    renames = 0;
    faults::hook = [](faults::Call call) {
        // The count goes up only for renames, since && stops at other calls. The first rename
        // gives 1 and passes; the second gives 2 and fails, as does every later one.
        return call == faults::Call::Rename && ++renames > 1 ? faults::Effect::Fail : faults::Effect::None;
    };
    const EditOutcome outcome = cut(folder, "song.mp3", "y", " 0:01,000");
    // Cleared before the checks, so that no later test inherits the failing renames.
    faults::hook = nullptr;
    EXPECT_TRUE(outcome.error.starts_with("Cannot write: y2.wav")) << outcome.error;
    EXPECT_TRUE(outcome.error.ends_with("\ny1.wav could not be put back as it was")) << outcome.error;
    EXPECT_FALSE(folder.exists("y2.wav"));
    bool earlierKept = false;
    for (const std::string& name : folder.names())
        earlierKept = earlierKept || (name.rfind(".kelbrin-", 0) == 0 && folder.read(name) == earlier);
    EXPECT_TRUE(earlierKept);
}

TEST(Cut, RefusesAPartTooLargeForTheHeader)
{
    TempFolder folder;
    // Sparse: only the frame start is written.
    folder.write("big.mp3", frameStart());
    // The shift needs 64 bits: 5 * 2^30 is 5,368,709,120, more than an int holds and more than the
    // 4,294,967,295 that a 32-bit size field can state.
    std::filesystem::resize_file(folder / "big.mp3", std::int64_t{5} << 30);

    // One millisecond puts 16 bytes in the first part and leaves nearly all 5 GiB to the second,
    // so the error names x2.wav.
    EXPECT_EQ(cut(folder, "big.mp3", "x", " 0: 0,1  ").error, "x2.wav is too large");
    // 5,000 minutes are 300,000,000 ms, or 4,800,000,000 bytes. That is still inside the file but
    // too much for the first part, while the remaining 568,709,120 bytes would fit, so x1.wav is
    // named.
    EXPECT_EQ(cut(folder, "big.mp3", "x", "5000: 0,0").error, "x1.wav is too large");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"big.mp3"});
}

TEST(Cut, ANameWithAZeroCharacterIsRefusedBeforeTheSystemCutsItShort)
{
    TempFolder folder;
    folder.write("song.mp3", standardStream(32'000));
    // A system call that takes the path as a C string would stop at the zero and reach this file
    // instead.
    folder.write("y", bytesOf("a file named like the name's first part"));
    // The length of 3 keeps the zero and the "z" behind it.
    const std::string baseName("y\0z", 3);

    // The message must carry the whole name, zero included, with the first part's number and
    // ending.
    EXPECT_EQ(cut(folder, "song.mp3", baseName, " 0:01,000").error, messages::cannotWrite(baseName + "1.wav"));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"song.mp3", "y"}));
    EXPECT_EQ(folder.read("y"), bytesOf("a file named like the name's first part"));
}
