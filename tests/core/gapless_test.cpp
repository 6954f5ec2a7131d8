// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Gapless cuts, judged by two independent decoders: ffmpeg and mpg123 each
// play the two parts of a cut, one after the other, as exactly the samples
// they play of the whole, and the parts join back into the whole. Songs are
// made with sox and lame at test time.
#ifndef _WIN32
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "commands/editor/loadedstream.h"
#include "decoded.h"
#include "editor_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

struct Song {
    const char* name;
    const char* soxFormat;
    const char* lameOptions;
};

// Where the reservoir reaches furthest back, and the Layer III variants:
// mpg123 decodes mono and MPEG-2 and 2.5 frames by their place in the stream.
constexpr Song Songs[] = {
    {"cbr128", "-r 44100 -c 2", "-b 128"},
    {"cbr192", "-r 44100 -c 2", "-b 192"},
    {"cbr320", "-r 48000 -c 2", "-b 320"},
    {"cbr32", "-r 44100 -c 2", "-b 32 --resample 44.1"},
    {"mono", "-r 44100 -c 1", "-m m -b 96"},
    {"v0", "-r 44100 -c 2", "-V 0"},
    {"v2", "-r 44100 -c 2", "-V 2"},
    {"v7", "-r 44100 -c 2", "-V 7"},
    {"v9", "-r 44100 -c 2", "-V 9"},
    {"abr", "-r 44100 -c 2", "--abr 160"},
    {"mpeg2", "-r 22050 -c 2", "-b 64"},
    {"mpeg2mono", "-r 22050 -c 1", "-m m -b 32"},
    {"mpeg25", "-r 8000 -c 1", "-m m -b 16"},
    {"mpeg25low", "-r 8000 -c 1", "-m m -b 8"},
    {"noheader", "-r 44100 -c 2", "-t -V 4"},
    {"cbr192noheader", "-r 44100 -c 2", "-t -b 192"},
    {"mpeg2noheader", "-r 22050 -c 1", "-t -m m -b 32"},
};

void PrintTo(const Song& song, std::ostream* out) { *out << song.name; }

constexpr double SongSeconds = 3.1;
// The standard stream too is cut gaplessly when asked.
constexpr EditStyle Gapless{.gapless = true, .plainMp3 = false};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::string positionText(std::int64_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%2lld:%02lld,%03lld", static_cast<long long>(milliseconds / 60000),
                  static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
    return text;
}

class GaplessCut : public testing::TestWithParam<Song> {
protected:
    void SetUp() override
    {
        if (!haveSongTools() || !haveMpg123())
            GTEST_SKIP() << "sox and lame make the songs, ffmpeg and mpg123 judge the parts";
        const Song& song = GetParam();
        name = std::string(song.name) + ".mp3";
        ASSERT_TRUE(run("sox -R -n " + std::string(song.soxFormat) + " -b 16 -t wav - synth " + std::to_string(SongSeconds)
                        + " sine 237 sine 711 vol 0.4 2>/dev/null | lame --quiet " + song.lameOptions + " - "
                        + quoted(folder / name)));
    }

    TempFolder folder;
    std::string name;
    CopyBuffer buffer = makeCopyBuffer();
};

}  // namespace

namespace {

struct Judge {
    const char* name;
    Decoded (*decode)(const std::filesystem::path&);
};
constexpr Judge Judges[] = {{"ffmpeg", decode}, {"mpg123", decodeWithMpg123}};

// Whether two decodes hold the same samples, each within `step` of the other.
bool samePcm(const Bytes& a, const Bytes& b, int step)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i + 1 < a.size(); i += 2) {
        const auto sampleOf = [i](const Bytes& pcm) {
            return static_cast<std::int16_t>(std::to_integer<unsigned>(pcm[i]) | std::to_integer<unsigned>(pcm[i + 1]) << 8);
        };
        if (std::abs(sampleOf(a) - sampleOf(b)) > step)
            return false;
    }
    return true;
}

// mpg123 rounds the synthesis of a granule by how many granules it decoded
// before it, counted round every four granules in a mono stream (every two
// in a stereo one), and it decodes at most four frames before the first one
// it plays. A part 2 of an MPEG-2 or 2.5 mono stream decodes at least two
// frames of one granule before the cut's frame, unless the cut lies in the
// last 96 samples of its frame, which the granule before no longer reaches
// through the filter bank: where the whole has decoded one more than a
// multiple of four granules before that frame, no part 2 can round as the
// whole does, and some of its samples differ by one.
int roundingStep(const Judge& judge, const FrameHeader& header, std::int64_t skipped, std::int64_t cutAt)
{
    constexpr std::int64_t PreFrames = 4;
    constexpr std::int64_t Cycle = 4;
    constexpr std::int64_t FilterBankReach = 480;
    const std::int64_t spf = header.samplesPerFrame();
    if (std::string(judge.name) != "mpg123" || header.version == MpegVersion::Mpeg1 || header.channels() != 1)
        return 0;
    const std::int64_t decodedBefore = cutAt / spf - std::max<std::int64_t>(0, skipped / spf - PreFrames);
    return decodedBefore % Cycle == 1 && cutAt % spf < FilterBankReach ? 1 : 0;
}

}  // namespace

TEST_P(GaplessCut, PartsPlayBackAsTheWholeAndJoinBackIntoIt)
{
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), name, {}).loaded);
    LoadedStream& song = *pair.file(0);
    const StreamProbe probe = walkedFrames(song, measureStream(song.file, song.dataOffset));
    ASSERT_EQ(probe.kind, StreamProbe::Kind::Layer3);
    const MpegStream stream = probe.stream;
    pair.close();
    Decoded wholes[std::size(Judges)];
    for (std::size_t j = 0; j < std::size(Judges); ++j) {
        wholes[j] = Judges[j].decode(folder / name);
        ASSERT_TRUE(wholes[j].ran && wholes[j].errors.empty()) << Judges[j].name << ": " << wholes[j].errors;
    }
    ASSERT_EQ(wholes[0].pcm.size(), wholes[1].pcm.size()) << "the judges disagree on the song's length";
    const int rate = stream.first.sampleRate;
    const std::int64_t frameSize = 2 * stream.first.channels();
    const std::int64_t spf = stream.first.samplesPerFrame();
    const std::int64_t skipped = stream.vbr && stream.vbr->hasGaps() ? stream.delay() + 529 : 0;
    const auto total = static_cast<std::int64_t>(wholes[0].pcm.size()) / frameSize;
    // The millisecond that holds a sample of the played timeline.
    const auto at = [&](std::int64_t sample) { return sample * 1000 / rate; };
    const std::int64_t boundary = (stream.audioFrames / 2) * spf - skipped;
    const std::int64_t last = at(total - 1);
    const struct {
        const char* where;
        std::int64_t milliseconds;
    } cuts[] = {
        // Parts whose samples all lie in one frame, at either end.
        {"the first millisecond", 1},
        {"the first frame", 10},
        {"the first 30 ms", 29},
        {"just before a frame boundary", at(boundary)},
        {"just after a frame boundary", at(boundary) + 1},
        // The cut's frame at each place of mpg123's cycle.
        {"a frame later", at(boundary + spf) + 1},
        {"two frames later", at(boundary + 2 * spf) + 1},
        {"three frames later", at(boundary + 3 * spf) + 1},
        // Part 2 begins on frames whose audio data lie in the frames before.
        {"a few frames in", at(5 * spf - skipped) + 7},
        {"anywhere", at(total * 37 / 100)},
        {"in the last frames", at(total - spf * 3 / 2)},
        {"the last 30 ms", last - 29},
        {"the last frame", last - 10},
        {"the last millisecond", last},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(std::string(cut.where) + " at " + positionText(cut.milliseconds));
        ASSERT_TRUE(pair.load(folder.path(), name, {}).loaded);
        ASSERT_TRUE(runCut(pair, "part", positionText(cut.milliseconds), buffer, nullptr, EditReach::Write, Gapless).succeeded());
        pair.close();
        ASSERT_TRUE(pair.load(folder.path(), "part1.mp3", "part2.mp3").loaded);
        ASSERT_TRUE(runJoin(pair, "joined", false, buffer, nullptr, EditReach::Write, Gapless).succeeded());
        pair.close();
        const std::int64_t sample = (cut.milliseconds * rate + 500) / 1000;
        const auto split = static_cast<std::size_t>(sample * frameSize);
        for (std::size_t j = 0; j < std::size(Judges); ++j) {
            SCOPED_TRACE(Judges[j].name);
            const Bytes& whole = wholes[j].pcm;
            const Decoded first = Judges[j].decode(folder / "part1.mp3");
            const Decoded second = Judges[j].decode(folder / "part2.mp3");
            const Decoded joined = Judges[j].decode(folder / "joined.mp3");
            EXPECT_EQ(first.errors + second.errors + joined.errors, "");
            EXPECT_TRUE(joined.pcm == whole) << "the join differs from the song";
            // ffmpeg 5.1 forgets what is left of the samples to skip at the
            // packet that has samples to drop at its end: where both ends
            // of a part lie inside one frame (its first one aside), no
            // lead-in or padding lets it trim the part right.
            const bool ffmpeg = std::string(Judges[j].name) == "ffmpeg";
            const auto trimmedInOneFrame = [&](std::int64_t from, std::int64_t to) {
                return from % spf != 0 && from / spf == to / spf;
            };
            const std::int64_t cutAt = skipped + sample;
            if (!(ffmpeg && skipped / spf > 0 && trimmedInOneFrame(skipped, cutAt))) {
                EXPECT_EQ(static_cast<std::int64_t>(first.pcm.size()) / frameSize, sample);
                EXPECT_TRUE(first.pcm == slice(whole, 0, split)) << "part 1 differs from the song's start";
            }
            if (ffmpeg && trimmedInOneFrame(cutAt, skipped + total))
                continue;
            EXPECT_EQ(static_cast<std::int64_t>(second.pcm.size()) / frameSize, total - sample);
            EXPECT_TRUE(samePcm(second.pcm, slice(whole, split), roundingStep(Judges[j], stream.first, skipped, cutAt)))
                << "part 2 differs from the song's rest";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lame, GaplessCut, testing::ValuesIn(Songs),
                         [](const testing::TestParamInfo<Song>& info) { return std::string(info.param.name); });

TEST(GaplessJoin, TheSeamOfTwoSongsDecodesWithoutAnError)
{
    if (!run("command -v sox >/dev/null && command -v lame >/dev/null && command -v ffmpeg >/dev/null"))
        GTEST_SKIP() << "sox and lame make the songs, ffmpeg judges the seam";
    TempFolder folder;
    const auto make = [&](const char* name, const char* tone, const char* lame) {
        return run("sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 1.5 sine " + std::string(tone)
                   + " vol 0.4 2>/dev/null | lame --quiet " + lame + " - " + quoted(folder / name));
    };
    ASSERT_TRUE(make("a.mp3", "440", "-V 2"));
    ASSERT_TRUE(make("b.mp3", "523", "-b 160"));
    CopyBuffer buffer = makeCopyBuffer();
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "a.mp3", "b.mp3").loaded);
    ASSERT_TRUE(runJoin(pair, "ab", false, buffer).succeeded());
    pair.close();
    const Decoded a = decode(folder / "a.mp3");
    const Decoded b = decode(folder / "b.mp3");
    const Decoded ab = decode(folder / "ab.mp3");
    EXPECT_EQ(ab.errors, "");
    // File 1 from its start, File 2 to its end; the seam plays File 1's
    // padding and File 2's delay, as a decoder of both in a row would.
    ASSERT_GT(ab.pcm.size(), a.pcm.size() + b.pcm.size());
    EXPECT_TRUE(slice(ab.pcm, 0, a.pcm.size() - 4 * 1152) == slice(a.pcm, 0, a.pcm.size() - 4 * 1152));
}

#endif
