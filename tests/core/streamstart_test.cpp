// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Where a stream begins, as players find it, and what a refused file holds.
// mpg123 is the judge of lengths.
#ifndef _WIN32
#include "commands/convert/conversion.h"
#include "commands/editor/loadedstream.h"
#include "commands/tag/updatetag.h"
#include "texts/messages.h"
#include "decoded.h"
#include "id3v2builder.h"
#include "riffbuilder.h"
#include "startcorpus.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// What Set Tag writes at the file's end.
constexpr std::size_t Id3v1Size = 128;

bool endsInTagRecord(const Bytes& bytes)
{
    return bytes.size() >= Id3v1Size && bytes[bytes.size() - Id3v1Size] == std::byte{'T'}
        && bytes[bytes.size() - Id3v1Size + 1] == std::byte{'A'} && bytes[bytes.size() - Id3v1Size + 2] == std::byte{'G'};
}

// A RIFF file of form RMP3: one data chunk of MPEG audio, no format chunk.
// The data chunk is followed by a chunk of the program that wrote it, as
// such files often are: its bytes are no part of the stream.
Bytes rmp3(const Bytes& stream)
{
    const Bytes chunks = concat({chunk("data", stream), chunk("LIST", bytesOf("INFOISFTold recorder"))});
    constexpr std::uint32_t FormTypeSize = 4;
    return concat({bytesOf("RIFF"), le32(static_cast<std::uint32_t>(FormTypeSize + chunks.size())), bytesOf("RMP3"), chunks});
}

// MPEG 2 layer 2 at 160 kbit/s and 24 kHz: frames of 960 bytes.
Bytes layer2Frames()
{
    constexpr std::size_t FrameSize = 960;
    constexpr int Count = 10;
    Bytes bytes;
    for (int i = 0; i < Count; ++i) {
        Bytes frame(FrameSize, std::byte{0x11});
        frame[0] = std::byte{0xFF};
        frame[1] = std::byte{0xF5};
        frame[2] = std::byte{0xE4};
        frame[3] = std::byte{0x00};
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

Bytes pngBytes()
{
    Bytes bytes = concat({Bytes{std::byte{0x89}}, bytesOf("PNG\r\n\x1a\n"), Bytes(3'000, std::byte{0x42})});
    return bytes;
}

}  // namespace

// Every file of the corpus opens with what mpg123 plays, and Set Tag tags it.
TEST(StreamStartOnRealFiles, JunkDoubledTagsAndMp3wrapOpenAndTag)
{
    if (!haveSongTools() || !haveMpg123())
        GTEST_SKIP() << "sox, lame, ffmpeg and mpg123 are needed";
    TempFolder folder;
    const std::vector<std::string> names = makeStartCorpus(folder.path());
    ASSERT_FALSE(names.empty());
    if (!haveMp3wrap())
        std::printf("mp3wrap is not installed: its file is left out\n");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::int64_t played = playedMilliseconds(folder / name);
        ASSERT_GT(played, 0);
        const StreamLoadResult load = loadStream(folder.path(), name);
        ASSERT_TRUE(load.file) << load.error;
        EXPECT_NEAR(load.file->milliseconds(LengthKind::Playing), played, 1);

        const FileOutcome tagged = UpdateTag(folder / name, TagInputs{.artist = "A"});
        EXPECT_TRUE(tagged.succeeded()) << tagged.statusLine;
        EXPECT_TRUE(endsInTagRecord(folder.read(name)));
    }
}

namespace {

struct Refusal {
    const char* name;
    Bytes content;
    const char* holds;
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class ContentRefusals : public testing::TestWithParam<Refusal> {};

}  // namespace

TEST_P(ContentRefusals, SayWhatTheFileHolds)
{
    const Refusal& c = GetParam();
    TempFolder folder;
    folder.write(c.name, c.content);
    const std::string editorBox = loadStream(folder.path(), c.name).error;
    if (c.content.size() < 100)
        EXPECT_EQ(editorBox, messages::emptyOrNotStandardMp3(c.name));
    else
        EXPECT_EQ(editorBox, std::string("\"") + c.name + "\" is not in standard mp3 format !\n\n"
                                 " (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)\n(" + c.holds + ")");

    const FileOutcome tagged = UpdateTag(folder / c.name, TagInputs{.artist = "A"});
    EXPECT_EQ(tagged.kind, FileOutcome::Kind::Refused);
    EXPECT_EQ(tagged.statusLine, std::string("Not an MP3 file: ") + c.name + " (" + c.holds + ")");
    EXPECT_EQ(folder.read(c.name), c.content);
}

INSTANTIATE_TEST_SUITE_P(Files, ContentRefusals, testing::Values(
    Refusal{"cover.jpg", jpegBytes(20'000), "a JPEG picture"},
    Refusal{"cover.png", pngBytes(), "a PNG picture"},
    Refusal{"pcm.wav", riff({formatChunk(Pcm), chunk("data", Bytes(4'000, std::byte{0x40}))}), "a PCM wave file"},
    Refusal{"notes.txt", bytesOf("Track list, written by hand:\n1. Intro\n2. Wildfire\n3. Take – live, 1979\n"), "text"},
    Refusal{"empty.mp3", Bytes{}, "an empty file"},
    Refusal{"tagonly.mp3", id3v2Tag(2'000), "an ID3v2 tag without audio"},
    Refusal{"layer2.mp3", layer2Frames(), "MPEG 2 layer 2, 160 kbit/s, 24 kHz"},
    Refusal{"taggedlayer2.mp3", concat({id3v2Tag(500), layer2Frames()}), "MPEG 2 layer 2, 160 kbit/s, 24 kHz"},
    Refusal{"layer2.wav", riff({formatChunk(), chunk("data", layer2Frames())}), "MPEG 2 layer 2, 160 kbit/s, 24 kHz"}),
    [](const testing::TestParamInfo<Refusal>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// An MPEG stream in the data chunk of a RIFF/RMP3 file is extracted, tagged
// and opened as a wrapped one is.
TEST(Rmp3Container, IsExtractedTaggedAndOpened)
{
    if (!haveSongTools() || !haveMpg123())
        GTEST_SKIP() << "sox, lame, ffmpeg and mpg123 are needed";
    TempFolder folder;
    ASSERT_TRUE(makeSong(folder / "song.mp3", 2.0, "-V 2"));
    const Bytes song = folder.read("song.mp3");
    const Bytes container = rmp3(song);
    folder.write("old.wav", container);

    CopyBuffer buffer = makeCopyBuffer();
    const FileOutcome extracted = extractMp3(folder.path(), "old.wav", buffer);
    ASSERT_TRUE(extracted.succeeded()) << extracted.statusLine;
    EXPECT_EQ(folder.read("old.mp3"), song);

    const StreamLoadResult load = loadStream(folder.path(), "old.wav");
    ASSERT_TRUE(load.file) << load.error;
    constexpr std::int64_t PayloadOffset = 20;
    EXPECT_EQ(load.file->dataOffset, PayloadOffset);
    EXPECT_NEAR(load.file->milliseconds(LengthKind::Playing), playedMilliseconds(folder / "song.mp3"), 1);

    const FileOutcome tagged = UpdateTag(folder / "old.wav", TagInputs{.artist = "A"});
    ASSERT_TRUE(tagged.succeeded()) << tagged.statusLine;
    const Bytes after = folder.read("old.wav");
    // Nothing in front of the RIFF header: the file begins and goes on as it did.
    ASSERT_GE(after.size(), container.size());
    EXPECT_TRUE(std::equal(container.begin(), container.end(), after.begin()));
    EXPECT_TRUE(endsInTagRecord(after));
}
#endif
