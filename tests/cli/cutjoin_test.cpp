// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelbrin-cli cut and join as a user meets them: gapless MP3 outputs that
// play, judged by ffmpeg, unless --bytes asks for the window's byte cut; and
// positions typed with a decimal point or comma.
#include "clirunner.h"
#include "cli/cutposition_text.h"
#include "decoded.h"
#include "editor_fixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

struct PositionCase {
    const char* name;
    const char* typed;
    std::optional<std::string> editorText;   // nullopt: a usage error
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

const PositionCase Positions[] = {
    {"MinutesAndSeconds", "1:05", "1:05,000"},
    {"DecimalPoint", "1:05.5", "1:05,500"},
    {"DecimalComma", "1:05,5", "1:05,500"},
    {"CommaWithTwoDigits", "1:05,25", "1:05,250"},
    {"CommaWithThreeDigits", "0:40,000", "0:40,000"},
    {"SingleDigitSeconds", "0:7", "0:7,000"},
    {"FiftyNineSeconds", "2:59.999", "2:59,999"},
    {"FourDigitsAfterAComma", "1:05,5000", std::nullopt},
    {"FourDigitsAfterAPoint", "1:05.2500", std::nullopt},
    {"SixtySeconds", "0:60", std::nullopt},
    {"NinetyNineSecondsWithAComma", "1:99,5", std::nullopt},
    {"NoColon", "10", std::nullopt},
    {"NoMinutes", ":30", std::nullopt},
    {"NothingAfterTheComma", "1:05,", std::nullopt},
    {"TwoDecimalSigns", "1:05,5.5", std::nullopt},
    {"TheWindowsThirdField", "0:40:000", std::nullopt},
    {"Blank", "1: 05", std::nullopt},
};

class CutPositionText : public testing::TestWithParam<PositionCase> {};

}  // namespace

TEST_P(CutPositionText, ReadsAPointOrACommaAsTheDecimalSign)
{
    const PositionCase& c = GetParam();
    EXPECT_EQ(cli::editorCutPosition(c.typed), c.editorText);
}

INSTANTIATE_TEST_SUITE_P(Typed, CutPositionText, testing::ValuesIn(Positions),
                         [](const testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

// What the table refuses is a usage error of the command line, and nothing is written.
TEST(CutPositionUsage, APositionThatIsNoneIsAUsageError)
{
    TempFolder tree;
    for (const char* typed : {"1:05,5000", "0:60"}) {
        SCOPED_TRACE(typed);
        const CliRun run = runCli({"cut", "song.mp3", typed}, tree.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "kelbrin-cli: '" + std::string(typed)
                               + "' is not a cut position: give minutes and seconds, as 1:05, 1:05.250 or 1:05,000\n"
                                 "Try 'kelbrin-cli cut --help'.\n");
    }
}

TEST(CutJoinOptions, GaplessDoesNotGoWithBytesOrAdjust)
{
    TempFolder tree;
    const struct {
        std::vector<std::string> arguments;
        const char* line;
    } cases[] = {
        {{"cut", "--gapless", "--bytes", "a.mp3", "0:01"}, "kelbrin-cli: --gapless and --bytes do not go together"},
        {{"join", "--gapless", "--adjust", "a.mp3", "b.mp3"},
         "kelbrin-cli: --adjust overlaps bytes: it does not go with --gapless"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CliRun run = runCli(c.arguments, tree.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_FALSE(run.errLines().empty());
        if (!run.errLines().empty()) {
            EXPECT_EQ(run.errLines().front(), c.line);
        }
    }
}

// The most common file there is, constant 128 kbit/s, 44.1 kHz stereo, cut
// and joined with no option at all: MP3 parts that decode without an error to
// the song's samples, and a join of them that decodes to the whole song.
TEST(CutJoinDefaults, AStandardStreamIsCutAndJoinedGaplessly)
{
    if (!haveSongTools())
        GTEST_SKIP() << "sox and lame make the song, ffmpeg judges the parts";
    TempFolder tree;
    ASSERT_TRUE(makeSong(tree / "song.mp3", 5.0, "-b 128"));
    const Decoded song = decode(tree / "song.mp3");
    ASSERT_TRUE(song.ran && song.errors.empty()) << song.errors;

    const CliRun cut = runCli({"cut", "-v", "song.mp3", "0:02,5", "-o", "part"}, tree.path());
    EXPECT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_EQ(cut.out, "Wrote: part1.mp3\nWrote: part2.mp3\n");
    EXPECT_FALSE(tree.exists("part1.wav") || tree.exists("part2.wav"));
    const Decoded first = decode(tree / "part1.mp3");
    const Decoded second = decode(tree / "part2.mp3");
    EXPECT_EQ(first.errors, "");
    EXPECT_EQ(second.errors, "");
    // 2.5 s at 44.1 kHz, two channels of 16 bits.
    const std::size_t split = 110250 * 4;
    EXPECT_EQ(first.pcm.size(), split);
    EXPECT_TRUE(first.pcm == slice(song.pcm, 0, split)) << "part 1 differs from the song's start";
    EXPECT_TRUE(second.pcm == slice(song.pcm, split)) << "part 2 differs from the song's rest";

    const CliRun join = runCli({"join", "-v", "part1.mp3", "part2.mp3", "-o", "whole"}, tree.path());
    EXPECT_EQ(join.exitCode, 0) << join.err;
    EXPECT_EQ(join.out, "Wrote: whole.mp3\n");
    const Decoded whole = decode(tree / "whole.mp3");
    EXPECT_EQ(whole.errors, "");
    EXPECT_TRUE(whole.pcm == song.pcm) << "the join differs from the song";
}

// --bytes is the window's byte cut and byte join: wave outputs, the cut at
// the very byte, and the parts joined back byte for byte.
TEST(CutJoinDefaults, BytesGivesTheWindowsByteCutAndJoin)
{
    if (!haveSongTools())
        GTEST_SKIP() << "sox and lame make the song";
    TempFolder tree;
    ASSERT_TRUE(makeSong(tree / "song.mp3", 3.0, "-b 128"));
    const Bytes song = tree.read("song.mp3");
    const CliRun cut = runCli({"cut", "--bytes", "song.mp3", "0:01,5", "-o", "part"}, tree.path());
    EXPECT_EQ(cut.exitCode, 0) << cut.err;
    EXPECT_FALSE(tree.exists("part1.mp3") || tree.exists("part2.mp3"));
    // Behind the wave header, the song's bytes; only the header frame that
    // lame wrote first is brought up to date for each output.
    const std::size_t header = WaveHeaderTemplate.size();
    const std::size_t headerFrame = 417;
    const std::size_t cutBytes = 1500 * 16;
    const Bytes first = tree.read("part1.wav");
    ASSERT_EQ(first.size(), header + cutBytes);
    EXPECT_TRUE(slice(first, header + headerFrame) == slice(song, headerFrame, cutBytes - headerFrame));

    const CliRun join = runCli({"join", "--bytes", "part1.wav", "part2.wav", "-o", "whole"}, tree.path());
    EXPECT_EQ(join.exitCode, 0) << join.err;
    const Bytes whole = tree.read("whole.wav");
    ASSERT_EQ(whole.size(), header + song.size());
    EXPECT_TRUE(slice(whole, header + headerFrame) == slice(song, headerFrame));
}

// The command line has no "File 1": its refusals name the files as given.
TEST(CutJoinTexts, RefusalsNameTheFilesAsGiven)
{
    if (!haveSongTools())
        GTEST_SKIP() << "sox and lame make the songs";
    TempFolder tree;
    ASSERT_TRUE(makeSong(tree / "a.mp3", 2.0, "-b 128"));
    ASSERT_TRUE(runShell("sox -R -n -r 22050 -c 1 -b 16 -t wav - synth 1 sine 440 2>/dev/null | lame --quiet -m m -b 32 - "
                         + shellQuoted(tree / "mono.mp3")));
    const CliRun outside = runCli({"cut", "a.mp3", "0:09"}, tree.path());
    EXPECT_EQ(outside.exitCode, 1);
    ASSERT_FALSE(outside.errLines().empty());
    EXPECT_EQ(outside.errLines().front(), "The cut position must lie inside a.mp3 (0:02,000)");
    const CliRun format = runCli({"join", "a.mp3", "mono.mp3"}, tree.path());
    EXPECT_EQ(format.exitCode, 1);
    ASSERT_FALSE(format.errLines().empty());
    EXPECT_TRUE(format.errLines().front().starts_with("mono.mp3 is not in the same format as a.mp3 ("))
        << format.errLines().front();
}
