// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelbrin-cli finds the stream where players do, and says what a file it
// refuses holds.
#include "clirunner.h"
#include "decoded.h"
#include "id3v2builder.h"
#include "startcorpus.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// "0:03,200  name" in milliseconds; -1 when the line says something else.
std::int64_t shownMilliseconds(const std::string& out)
{
    // The match holds iterators into `out`, not copies, so `out` must live until the last use
    // below.
    std::smatch match;
    static const std::regex Length(R"(^(\d+):(\d\d),(\d\d\d)  )");
    // The pattern wants exactly two digits of seconds, three of milliseconds and the two spaces
    // before the name. "0:03,200  name" gives 0 * 60000 + 3 * 1000 + 200 = 3200.
    if (!std::regex_search(out, match, Length))
        return -1;
    constexpr std::int64_t MillisecondsPerMinute = 60'000;
    constexpr std::int64_t MillisecondsPerSecond = 1'000;
    return std::stoll(match[1]) * MillisecondsPerMinute + std::stoll(match[2]) * MillisecondsPerSecond
        + std::stoll(match[3]);
}

}  // namespace

TEST(CliStreamStart, LengthOfJunkLedDoubledTagAndMp3wrapFilesIsWhatMpg123Plays)
{
    if (!haveSongTools() || !haveMpg123())
        GTEST_SKIP() << "sox, lame, ffmpeg and mpg123 are needed";
    TempFolder folder;
    const std::vector<std::string> names = makeStartCorpus(folder.path());
    // An empty corpus would let the loop pass without checking a single file.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const CliRun run = runCli({"length", name}, folder.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // One millisecond either way is allowed between the length shown and the one that mpg123
        // plays.
        EXPECT_NEAR(shownMilliseconds(run.out), playedMilliseconds(folder / name), 1) << run.out;
    }
}

TEST(CliStreamStart, RefusalsSayWhatTheFileHolds)
{
    TempFolder folder;
    folder.write("cover.jpg", jpegBytes(20'000));
    folder.write("song.mp3", concat({id3v2Tag(300), standardStream(16'000)}));
    // The full line is expected, with what the file holds in the last parentheses.
    const std::string refusal = "\"cover.jpg\" is not in standard mp3 format ! "
                                "(MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo) (a JPEG picture)";
    // In the join the good song comes first, so the refusal has to name the second file and not
    // merely the first argument.
    const std::vector<std::vector<std::string>> commands = {
        {"length", "cover.jpg"},
        {"cut", "cover.jpg", "0:01"},
        {"join", "song.mp3", "cover.jpg"},
    };
    for (const std::vector<std::string>& arguments : commands) {
        SCOPED_TRACE(arguments.front());
        const CliRun run = runCli(arguments, folder.path());
        EXPECT_EQ(run.exitCode, 1);
        const std::vector<std::string> lines = run.errLines();
        // The refusal is looked for among all lines of standard error, since a command may print
        // others around it.
        EXPECT_NE(std::find(lines.begin(), lines.end(), refusal), lines.end()) << run.err;
    }
}
