// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts/messages.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "editor_fixtures.h"
#include "windowslimits.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// Runs joins of two files in a temporary folder and compares the WAV they write, byte for byte,
// with a stream built by the fixtures. The join() helper loads both files into a FilePair, inverts
// it on request and hands back what runJoin() reports. One table feeds it stream pairs with tags,
// wrapping and adjusting; a second holds outputs that must be refused with the folder left as it
// was. Single tests cover the inverted order, replacing a file, a cut joined again and an output
// too large for the header.
struct JoinRun {
    EditOutcome outcome;
};

// A failed load is recorded with EXPECT and the join still runs, because GoogleTest's ASSERT
// macros do not compile in a function that returns a value. Inverting does not change the output
// name here, as the caller passes baseName itself.
JoinRun join(const TempFolder& folder, const std::string& first, const std::string& second,
             const std::string& baseName, bool adjust, bool invert = false)
{
    FilePair pair;
    const PairLoadResult load = pair.load(folder.path(), first, second);
    EXPECT_TRUE(load.loaded) << load.error;
    if (invert)
        pair.invert();
    CopyBuffer buffer = makeCopyBuffer();
    return {runJoin(pair, baseName, adjust, buffer)};
}

// A title that holds "TAG" again, so that only the tag's position can tell it.
Bytes trickyTag() { return tagRecord("TAG TAG TAG"); }

struct JoinCase {
    const char* what;
    Bytes firstData;    // File 1's stream, a tag included
    bool firstWrapped;
    Bytes secondData;   // File 2's stream, a tag included
    bool secondWrapped;
    bool adjust;
    Bytes expected;     // the joined stream behind the header
    // Goes to wrapped() together with expected, so it must say whether expected ends in File 2's
    // tag; a tag of File 1 does not count, since the join leaves it out.
    bool endsInTag;
};

std::vector<JoinCase> joinCases()
{
    const Bytes a = standardStream(16'000);
    const Bytes b = standardStream(32'000);
    const Bytes tagA = trickyTag();
    const Bytes tagB = tagRecord("second");
    // File 1's tag straddling a 500-byte block: tag start 2 and 1 bytes before a block's end.
    const Bytes straddle2 = standardStream(500 * 3 - 2);
    const Bytes straddle1 = standardStream(500 * 3 - 1);
    // 100 bytes is the least the loader admits and is less than the 190 bytes that adjusting takes
    // back, so these streams reach the limits of the overlap.
    const Bytes shortA = standardStream(100);
    const Bytes shortB = standardStream(100);
    const Bytes b6 = slice(b, 6);
    // Adjusting makes File 2 start 190 bytes before File 1's end: 15,810 bytes of a, then b6. With
    // a 100-byte File 1 that start would lie before the stream, so it moves to the stream's first
    // byte and File 2 covers it whole. With a 100-byte File 2, 94 bytes land on the overlap and
    // the last 190 - 94 = 96 bytes of a remain: 15,810 + 94 + 96 = 16,000.
    return {
        {"plain_pair", a, false, b, false, false, concat({a, b6}), false},
        {"wrapped_pair", a, true, b, true, false, concat({a, b6}), false},
        {"first_tag_left_out", concat({a, tagA}), false, b, false, false, concat({a, b6}), false},
        {"first_tag_left_out_when_wrapped", concat({a, tagA}), true, b, false, false, concat({a, b6}), false},
        {"first_tag_straddles_a_block_by_2", concat({straddle2, tagA}), false, b, false, false,
         concat({straddle2, b6}), false},
        {"first_tag_straddles_a_block_by_1", concat({straddle1, tagA}), false, b, false, false,
         concat({straddle1, b6}), false},
        {"second_tag_kept", a, false, concat({b, tagB}), true, false, concat({a, b6, tagB}), true},
        {"both_tags", concat({a, tagA}), false, concat({b, tagB}), false, false, concat({a, b6, tagB}), true},
        {"adjust", a, false, b, false, true, concat({slice(a, 0, a.size() - 190), b6}), false},
        {"adjust_over_a_left_out_tag", concat({a, tagA}), false, b, false, true,
         concat({slice(a, 0, a.size() - 190), b6}), false},
        // File 1 contributes only 100 bytes: the overlap stops at the header.
        {"adjust_with_a_short_first", shortA, true, b, false, true, b6, false},
        // File 2 supplies 94 bytes: File 1's bytes behind them stay.
        {"adjust_with_a_short_second", a, false, shortB, false, true,
         concat({slice(a, 0, a.size() - 190), slice(shortB, 6), slice(a, a.size() - 96)}), false},
    };
}

class Joining : public testing::TestWithParam<JoinCase> {};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// JoinCase; without it a failure would print the struct's raw bytes.
void PrintTo(const JoinCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

TEST_P(Joining, FirstStreamThenSecondFromItsSeventhByte)
{
    const JoinCase& c = GetParam();
    TempFolder folder;
    // The size test must come first: for a 100-byte stream the unsigned size() - 128 would wrap
    // round to a huge offset.
    const bool firstTagged = c.firstData.size() >= 128 && slice(c.firstData, c.firstData.size() - 128, 3) == bytesOf("TAG");
    const bool secondTagged = c.secondData.size() >= 128 && slice(c.secondData, c.secondData.size() - 128, 3) == bytesOf("TAG");
    folder.write("a.mp3", c.firstWrapped ? wrapped(c.firstData, firstTagged) : c.firstData);
    folder.write("b.mp3", c.secondWrapped ? wrapped(c.secondData, secondTagged) : c.secondData);

    const JoinRun run = join(folder, "a.mp3", "b.mp3", "a + b", c.adjust);

    ASSERT_TRUE(run.outcome.succeeded()) << run.outcome.error;
    EXPECT_EQ(folder.read("a + b.wav"), wrapped(c.expected, c.endsInTag));
    // Comparing the whole listing also catches a temporary file left behind.
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a + b.wav", "a.mp3", "b.mp3"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Joining, testing::ValuesIn(joinCases()),
                         [](const testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.what); });

TEST(Join, InvertPutsTheSecondFileFirst)
{
    TempFolder folder;
    const Bytes a = standardStream(16'000);
    const Bytes b = standardStream(3'200);
    folder.write("a.mp3", a);
    folder.write("b.mp3", b);
    ASSERT_TRUE(join(folder, "a.mp3", "b.mp3", "b + a", false, true).outcome.succeeded());
    // Both orders give 19,194 bytes (3,200 + 15,994 or 16,000 + 3,194), so the size alone could
    // not tell them apart.
    EXPECT_EQ(folder.read("b + a.wav"), wrapped(concat({b, slice(a, 6)})));
}

TEST(Join, ReplacesAnOrdinaryFileOfTheOutputName)
{
    TempFolder folder;
    folder.write("a.mp3", standardStream(1'000));
    folder.write("b.mp3", standardStream(1'000));
    folder.write("j.wav", bytesOf("old"));
    ASSERT_TRUE(join(folder, "a.mp3", "b.mp3", "j", false).outcome.succeeded());
    EXPECT_EQ(folder.read("j.wav"), wrapped(concat({standardStream(1'000), slice(standardStream(1'000), 6)})));
}

// Joining the two parts of a cut in their order gives back what was cut.
TEST(Join, CutThenJoinGivesBackTheData)
{
    for (const bool wrappedOriginal : {false, true}) {
        TempFolder folder;
        const Bytes stream = concat({standardStream(1'600'000), tagRecord()});
        folder.write("song.mp3", wrappedOriginal ? wrapped(stream, true) : stream);
        {
            // The inner block destroys this pair before the join loads the parts.
            FilePair pair;
            ASSERT_TRUE(pair.load(folder.path(), "song.mp3", "").loaded);
            CopyBuffer buffer = makeCopyBuffer();
            ASSERT_TRUE(runCut(pair, "part", " 0:40,000", buffer).succeeded());
        }
        // The join drops the first 6 bytes of part 2, so the parts together must hold 6 bytes more
        // than the stream for the result to match.
        const JoinRun run = join(folder, "part1.wav", "part2.wav", "whole", false);
        ASSERT_TRUE(run.outcome.succeeded()) << run.outcome.error;
        EXPECT_EQ(folder.read("whole.wav"), wrapped(stream, true)) << "wrapped original: " << wrappedOriginal;
    }
}

namespace {

struct JoinRefusal {
    const char* what;
    // Runs after a.wav and b.wav are written and before the folder is recorded, so what it creates
    // belongs to the state that must survive.
    std::function<void(const TempFolder&)> prepare;
    const char* baseName;
    std::string error;
};

class JoinRefusals : public testing::TestWithParam<JoinRefusal> {};

void PrintTo(const JoinRefusal& c, std::ostream* out) { *out << c.what; }

}  // namespace

TEST_P(JoinRefusals, WriteNothing)
{
    const JoinRefusal& r = GetParam();
    TempFolder folder;
    folder.write("a.wav", wrapped(standardStream(16'000)));
    folder.write("b.wav", standardStream(16'000));
    try {
        r.prepare(folder);
    } catch (const std::filesystem::filesystem_error&) {
        // A filesystem error turns into a skip just where symbolic links are not allowed;
        // elsewhere it is thrown again and fails the test.
        if (!symbolicLinksAllowed())
            GTEST_SKIP() << NoSymbolicLinks;
        throw;
    }
    const std::vector<std::string> before = folder.names();
    const Bytes first = folder.read("a.wav");
    const Bytes second = folder.read("b.wav");

    const JoinRun run = join(folder, "a.wav", "b.wav", r.baseName, true);

    EXPECT_EQ(run.outcome.error, r.error);
    EXPECT_EQ(folder.names(), before);
    EXPECT_EQ(folder.read("a.wav"), first);
    EXPECT_EQ(folder.read("b.wav"), second);
}

// The link's target is relative to the link's own folder, so j.wav leads to b.wav: comparing names
// would miss that the output is a loaded file.
INSTANTIATE_TEST_SUITE_P(Table, JoinRefusals, testing::Values(
    JoinRefusal{"output_is_file_1", [](const TempFolder&) {}, "a", "Would overwrite a loaded file: a.wav"},
    JoinRefusal{"output_is_file_2", [](const TempFolder&) {}, "b", "Would overwrite a loaded file: b.wav"},
    JoinRefusal{"output_links_to_file_2",
                [](const TempFolder& f) { std::filesystem::create_symlink("b.wav", f / "j.wav"); }, "j",
                "Would overwrite a loaded file: j.wav"},
    JoinRefusal{"read_only_output",
                [](const TempFolder& f) {
                    f.write("j.wav", bytesOf("keep"));
                    // The permissions are replaced, not added to, which leaves reading alone; the
                    // content has to be written before this.
                    std::filesystem::permissions(f / "j.wav", std::filesystem::perms::owner_read);
                },
                "j", "Cannot write: j.wav (read-only)"},
    JoinRefusal{"missing_folder", [](const TempFolder&) {}, "nowhere/j",
                "Cannot write: nowhere/j.wav (no such file or folder)"},
    JoinRefusal{"name_taken_by_a_folder",
                [](const TempFolder& f) { std::filesystem::create_directory(f / "j.wav"); }, "j",
                "Cannot write: j.wav (a folder has that name)"}),
    [](const testing::TestParamInfo<JoinRefusal>& info) { return std::string(info.param.what); });

TEST(Join, RefusesAnOutputTooLargeForTheHeader)
{
    TempFolder folder;
    // Sparse files: only their frame starts are written.
    for (const char* name : {"a.mp3", "b.mp3"}) {
        folder.write(name, frameStart());
        // 5 << 29 is 2.5 GiB. One such file fits a 32-bit size field, which ends at 4 GiB, but the
        // 5 GiB of both do not. The 64-bit operand keeps the shift from overflowing an int.
        std::filesystem::resize_file(folder / name, std::int64_t{5} << 29);
    }
    EXPECT_EQ(join(folder, "a.mp3", "b.mp3", "j", false).outcome.error, "j.wav is too large");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
}
