// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Set Tag on files whose ID3v2 tag is damaged: a size that says more than
// the tag holds, a footer announced and missing, a frame that runs past the
// tag's end, stream or frame bytes where padding should be. Writing such a
// tag again would take bytes that are not its own (the first frames of the
// stream among them) for padding: it stays byte for byte, and so does the
// audio; the ID3v1 tag is written at the end, as always.
#include "commands/tag/updatetag.h"
#include "id3v2builder.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#ifdef KELBRIN_HAVE_TAGLIB
#include <id3v1tag.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#endif

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// MPEG-1 Layer III at 128 kbit/s and 44.1 kHz.
constexpr std::size_t FrameSize = 417;
constexpr std::size_t HeaderSize = 10;
constexpr std::size_t RecordSize = 128;
const std::string SongName = "01 Song.mp3";
const TagInputs Inputs{.artist = "Artist", .album = "Album", .year = "2024", .comment = "new", .addId3v2 = true};

// Frames of a stream, each header right behind the last frame.
Bytes streamFrames(std::size_t count)
{
    Bytes frames;
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes frame = standardStream(FrameSize);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return frames;
}

// Two frames: 10 + 20 + 21 bytes with the header, then the padding.
Bytes twoFrameTag(unsigned version, std::size_t padding)
{
    return id3v2TagOf({version, {{"TIT2", latin1Text("Old Title")}, {"TPE1", latin1Text("Old Artist")}}, padding});
}
constexpr std::size_t SecondFrame = HeaderSize + 20;
constexpr std::size_t SecondFrameData = 11;
constexpr std::size_t FramesEnd = SecondFrame + HeaderSize + SecondFrameData;

void put(Bytes& tag, std::size_t offset, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), tag.begin() + static_cast<std::ptrdiff_t>(offset)); }

struct Damage {
    const char* what;
    Bytes tag;
};

void PrintTo(const Damage& d, std::ostream* out) { *out << d.what; }

Damage sizeIntoAudio()
{
    Bytes tag = twoFrameTag(3, 256);
    setDeclaredSize(tag, tag.size() - HeaderSize + 1000);
    return {"size_into_audio_by_1000", tag};
}

Damage sizePastTheFile()
{
    Bytes tag = twoFrameTag(3, 256);
    setDeclaredSize(tag, 1 << 26);
    return {"size_past_the_end_of_the_file", tag};
}

Damage footerFlagWithoutFooter()
{
    constexpr std::size_t FlagsOffset = 5;
    Bytes tag = twoFrameTag(4, 256);
    tag[FlagsOffset] |= std::byte{0x10};
    return {"footer_flag_without_footer", tag};
}

Damage framePastTheTag()
{
    Bytes tag = twoFrameTag(4, 0);
    setFrameSize(tag, SecondFrame, SecondFrameData + 50);
    return {"frame_past_the_end_of_the_tag", tag};
}

// The tag and its last frame both claim the first frames of the stream: the
// frames add up, and only the stream running on behind the tag tells.
Damage lastFrameIntoAudio()
{
    Bytes tag = twoFrameTag(4, 0);
    setFrameSize(tag, SecondFrame, SecondFrameData + 1000);
    setDeclaredSize(tag, tag.size() - HeaderSize + 1000);
    return {"last_frame_and_size_into_audio", tag};
}

Damage frameHeadersInPadding()
{
    Bytes tag = twoFrameTag(3, 1024);
    const Bytes header = standardStream(4);
    put(tag, FramesEnd + 100, header);
    put(tag, FramesEnd + 100 + FrameSize, header);
    return {"frame_header_pair_in_padding", tag};
}

// What a tagger that shrinks a tag in place without clearing leaves: the
// end of a frame it no longer writes.
Damage oldFrameBytesInPadding()
{
    Bytes tag = twoFrameTag(3, 512);
    put(tag, FramesEnd + 10, concat({bytesOf("TALB"), Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{10}},
                                     Bytes(3, std::byte{0}), bytesOf("Old Album")}));
    return {"old_frame_bytes_in_padding", tag};
}

}  // namespace

class DamagedId3v2 : public testing::TestWithParam<Damage> {};

TEST_P(DamagedId3v2, StaysByteForByteAndTheId3v1TagIsWritten)
{
#ifndef KELBRIN_HAVE_TAGLIB
    GTEST_SKIP() << "built without TagLib: ID3v2 tags are left as they are";
#else
    const Bytes before = concat({GetParam().tag, streamFrames(12)});
    const std::string line = "ID3v2 tag not updated: " + SongName + " (damaged)";
    TempFolder folder;
    folder.write(SongName, before);

    const TagPlan plan = planTag(folder / SongName, Inputs);
    EXPECT_TRUE(plan.record.has_value());
    EXPECT_FALSE(plan.id3v2Values.has_value());
    EXPECT_EQ(plan.outcome.statusLine, line);

    const FileOutcome outcome = UpdateTag(folder / SongName, Inputs);
    EXPECT_EQ(outcome.kind, FileOutcome::Kind::Done);
    EXPECT_EQ(outcome.statusLine, line);
    const Bytes after = folder.read(SongName);
    ASSERT_EQ(after.size(), before.size() + RecordSize);
    EXPECT_EQ(Bytes(after.begin(), after.end() - RecordSize), before) << "the ID3v2 tag and the audio stay";
    TagLib::MPEG::File file((folder / SongName).c_str(), false);
    ASSERT_NE(file.ID3v1Tag(), nullptr);
    EXPECT_EQ(file.ID3v1Tag()->title().to8Bit(), "Song");
    EXPECT_EQ(file.ID3v1Tag()->artist().to8Bit(), "Artist");
    EXPECT_EQ(file.ID3v1Tag()->album().to8Bit(), "Album");
    EXPECT_EQ(file.ID3v1Tag()->year(), 2024u);
#endif
}

INSTANTIATE_TEST_SUITE_P(Shapes, DamagedId3v2,
                         testing::Values(sizeIntoAudio(), sizePastTheFile(), footerFlagWithoutFooter(),
                                         framePastTheTag(), lastFrameIntoAudio(), frameHeadersInPadding(),
                                         oldFrameBytesInPadding()),
                         [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.what); });

// --- tags garbled at random ---------------------------------------------------

namespace {

constexpr std::size_t FlagsOffset = 5;
constexpr std::size_t SizeOffset = 6;
constexpr unsigned FooterFlag = 0x10;

std::size_t declaredSize(const Bytes& tag)
{
    std::size_t size = 0;
    for (std::size_t i = 0; i < 4; ++i)
        size = (size << 7) | std::to_integer<std::size_t>(tag[SizeOffset + i]);
    return size;
}

// Header, body and footer, as the header declares them.
std::size_t declaredExtent(const Bytes& tag)
{
    const bool footer = tag[3] == std::byte{4} && (std::to_integer<unsigned>(tag[FlagsOffset]) & FooterFlag) != 0;
    return HeaderSize + declaredSize(tag) + (footer ? HeaderSize : 0);
}

// A tag as taggers write them: the frames in some order, a picture, padding
// or (version 2.4) a footer.
Bytes soundTag(std::mt19937& random)
{
    const unsigned version = 3 + random() % 2;
    std::vector<Id3Frame> frames{{"TIT2", latin1Text("Old Title")},
                                 {"TPE1", latin1Text("Old Artist")},
                                 {"APIC", pictureData(jpegBytes(200 + random() % 800))},
                                 {"ZKLB", bytesOf("a frame nobody knows")},
                                 {"COMM", latin1Comment("", "old comment")}};
    std::rotate(frames.begin(), frames.begin() + random() % frames.size(), frames.end());
    const bool footer = version == 4 && random() % 4 == 0;
    const std::size_t padding = footer || random() % 3 == 0 ? 0 : random() % 600;
    Bytes tag = id3v2TagOf({version, frames, padding});
    if (footer) {
        tag[FlagsOffset] |= std::byte{FooterFlag};
        Bytes closing(tag.begin(), tag.begin() + HeaderSize);
        put(closing, 0, bytesOf("3DI"));
        tag = concat({tag, closing});
    }
    return tag;
}

struct Garbled {
    Bytes tag;
    std::string how;
    // The tag's extent now takes in bytes of the stream behind it.
    bool reachesIntoStream = false;
};

// One to three of: a size that says too much, bytes cut out of the tag
// while its size stays, a flag of the tag's header flipped.
Garbled garbled(std::mt19937& random)
{
    Garbled g{soundTag(random), {}, false};
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < changes; ++i) {
        switch (random() % 3) {
        case 0: {
            const std::size_t more = 1 + random() % 4000;
            setDeclaredSize(g.tag, declaredSize(g.tag) + more);
            g.how += " size+" + std::to_string(more);
            break;
        }
        case 1: {
            const std::size_t count = 1 + random() % 64;
            const std::size_t at = HeaderSize + random() % (g.tag.size() - HeaderSize - count);
            g.tag.erase(g.tag.begin() + static_cast<std::ptrdiff_t>(at), g.tag.begin() + static_cast<std::ptrdiff_t>(at + count));
            g.how += " cut " + std::to_string(count) + "@" + std::to_string(at);
            break;
        }
        default: {
            // Only the flags its version defines: with others set, the bytes
            // are no tag at all.
            const unsigned version = std::to_integer<unsigned>(g.tag[3]);
            const unsigned flag = 0x80u >> (random() % (version == 4 ? 4 : 3));
            g.tag[FlagsOffset] ^= std::byte(static_cast<unsigned char>(flag));
            g.how += " flag^" + std::to_string(flag);
        }
        }
    }
    g.reachesIntoStream = declaredExtent(g.tag) > g.tag.size();
    return g;
}

bool isWholeTag(const Bytes& bytes)
{
    return bytes.size() >= HeaderSize && std::equal(bytes.begin(), bytes.begin() + 3, bytesOf("ID3").begin())
        && declaredExtent(bytes) == bytes.size();
}

}  // namespace

TEST(DamagedId3v2, GarbledTagsNeverCostAByteOfTheStream)
{
    constexpr unsigned Seeds = 300;
    const Bytes stream = streamFrames(8);
    TempFolder folder;
    int leftAlone = 0, written = 0;
    for (unsigned seed = 0; seed < Seeds; ++seed) {
        std::mt19937 random(seed);
        const Garbled g = garbled(random);
        TagInputs inputs = Inputs;
        inputs.addId3v2 = random() % 2 == 0;
        const Bytes before = concat({g.tag, stream});
        folder.write(SongName, before);
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + g.how);

        const TagPlan plan = planTag(folder / SongName, inputs);
        const FileOutcome outcome = UpdateTag(folder / SongName, inputs);
        EXPECT_EQ(plan.outcome.statusLine, outcome.statusLine) << "the dry run says what the run does";
        const Bytes after = folder.read(SongName);
        if (outcome.kind == FileOutcome::Kind::Refused) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_EQ(outcome.kind, FileOutcome::Kind::Done) << outcome.statusLine;
        ASSERT_GE(after.size(), stream.size() + RecordSize);
        const auto streamAt = after.end() - static_cast<std::ptrdiff_t>(stream.size() + RecordSize);
        EXPECT_EQ(Bytes(streamAt, after.end() - RecordSize), stream) << "the stream stays";
        const Bytes tagAfter(after.begin(), streamAt);
        if (tagAfter == g.tag) {
            ++leftAlone;
            continue;
        }
        // Written again: only a tag that held nothing but its frames and
        // zeros, whole, and what lay behind its extent (a footer it no
        // longer announces) as it was.
        ++written;
        EXPECT_FALSE(g.reachesIntoStream) << "a tag that took in stream bytes is written again";
        ASSERT_LE(declaredExtent(g.tag), g.tag.size());
        const std::size_t behind = g.tag.size() - declaredExtent(g.tag);
        ASSERT_GE(tagAfter.size(), behind);
        EXPECT_TRUE(std::equal(tagAfter.end() - static_cast<std::ptrdiff_t>(behind), tagAfter.end(),
                               g.tag.end() - static_cast<std::ptrdiff_t>(behind)));
        EXPECT_TRUE(isWholeTag(Bytes(tagAfter.begin(), tagAfter.end() - static_cast<std::ptrdiff_t>(behind))));
#ifdef KELBRIN_HAVE_TAGLIB
        TagLib::MPEG::File file((folder / SongName).c_str(), false);
        EXPECT_EQ(file.ID3v2Tag() ? file.ID3v2Tag()->artist().to8Bit() : "", "Artist");
#endif
    }
    // Both ways are taken, so that neither check stands idle.
    EXPECT_GT(leftAlone, 0);
#ifdef KELBRIN_HAVE_TAGLIB
    EXPECT_GT(written, 0);
#endif
}
