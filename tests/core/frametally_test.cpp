// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/copy.h"
#include "files/file.h"
#include "formats/mpeg/frametally.h"
#include "formats/mpeg/infoframe.h"
#include "formats/mpeg/mpegstream.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// MPEG-1 Layer III, 44.1 kHz, joint stereo, at a bit rate index.
Bytes frameAt(unsigned rateIndex, std::mt19937& random)
{
    constexpr unsigned Kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    Bytes frame(144 * Kbps[rateIndex] * 1000 / 44100);
    for (std::byte& b : frame)
        b = std::byte{static_cast<unsigned char>(random())};
    const unsigned char header[] = {0xFF, 0xFB, static_cast<unsigned char>(rateIndex << 4), 0x44};
    std::copy(std::begin(header), std::end(header), reinterpret_cast<unsigned char*>(frame.data()));
    return frame;
}

struct TallyCase {
    const char* what;
    Bytes behindFrames;       // what follows the audio frames
    bool tallied;             // whether the tally spares the walk
};

void PrintTo(const TallyCase& c, std::ostream* out) { *out << c.what; }

class FrameTallies : public testing::TestWithParam<TallyCase> {};

}  // namespace

// An output copied with a tally gets the very header that a walk over it
// gives, through blocks that cut headers in two; where the frames do not
// simply follow each other to the end, the walk does the work.
TEST_P(FrameTallies, StateTheHeaderThatAWalkStates)
{
    std::mt19937 random(7);
    Bytes audio;
    for (int i = 0; i < 300; ++i)
        audio = concat({audio, frameAt(9 + static_cast<unsigned>(random() % 6), random)});
    const Bytes model = frameAt(9, random);
    const std::vector<std::byte> header = newInfoFrame(model);
    const Bytes input = concat({audio, GetParam().behindFrames});

    TempFolder folder;
    folder.write("input.mp3", input);
    Bytes stated[2];
    for (int tallied = 0; tallied < 2; ++tallied) {
        folder.write("output.mp3", {});
        File in = File::open(folder / "input.mp3", File::Mode::Read);
        File out = File::open(folder / "output.mp3", File::Mode::ReadWrite);
        ASSERT_TRUE(in.isOpen() && out.isOpen());
        // Odd-sized blocks, so that headers straddle them.
        std::vector<std::byte> buffer(1021);
        FrameTally tally(0);
        CopyMeter meter;
        ASSERT_EQ(copyAfter(header, in, out, ToTheEnd, buffer, meter, &tally).result, CopyResult::Done);
        const auto end = static_cast<std::int64_t>(header.size() + input.size());
        EXPECT_EQ(tally.finish(end).has_value(), GetParam().tallied);
        std::vector<std::byte> walkBuffer(64 * 1024);
        const std::optional<MpegStream> stream =
            rewriteInfoHeader(out, 0, end, {0, 0}, walkBuffer, false, RateMarker::FollowsFrames,
                              tallied ? &tally : nullptr);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->audioFrames, 300);
        out = File();
        stated[tallied] = folder.read("output.mp3");
    }
    EXPECT_EQ(stated[1], stated[0]);
}

INSTANTIATE_TEST_SUITE_P(Table, FrameTallies, testing::Values(
    TallyCase{"frames_to_the_end", {}, true},
    TallyCase{"junk_behind_the_frames", bytesOf("junk behind the last frame"), false},
    TallyCase{"a_frame_cut_short", bytesOf(std::string("\xFF\xFB\x90\x44 and no more", 15)), false}),
    [](const testing::TestParamInfo<TallyCase>& info) { return std::string(info.param.what); });
