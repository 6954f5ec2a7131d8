// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The streams that encoders, rippers and shops actually produce: first
// frames that vary in their free bits, variable-rate files, leading ID3v2
// tags, and damaged wave files.
#include "commands/convert/conversion.h"
#include "texts/messages.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "commands/editor/lengthtext.h"
#include "commands/editor/loadedstream.h"
#include "editor_fixtures.h"
#include "folderstate.h"
#include "riffbuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

constexpr std::size_t HeaderBytes = wave::HeaderSize;
// One second of a standard stream.
constexpr std::size_t OneSecond = 16'000;
// Where a Xing, Info or VBRI marker sits in a two-channel first frame.
constexpr std::size_t RateMarkerOffset = 36;

// Takes the bytes by value and returns them, so calls can be nested to change several bytes. An
// offset past the end throws.
Bytes withByte(Bytes bytes, std::size_t offset, unsigned char value)
{
    bytes.at(offset) = std::byte{value};
    return bytes;
}

Bytes withMarker(Bytes bytes, std::string_view marker)
{
    // The marker overwrites bytes and adds none, so the stream keeps its length. The copy is not
    // checked: the stream must reach at least to offset 40 for a marker of four letters.
    std::memcpy(bytes.data() + RateMarkerOffset, marker.data(), marker.size());
    return bytes;
}

// Turns a title into a name GoogleTest accepts, "48 kHz" into "48_kHz". Titles within one table
// must still differ afterwards.
std::string caseName(std::string name)
{
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

// --- first frames -------------------------------------------------------------

struct FrameCase {
    const char* what;
    Bytes stream;
    bool admitted;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.what; }

// Empty, but needed as a type of its own: it gives the suite its name and ties the table to the
// test.
class FirstFrames : public testing::TestWithParam<FrameCase> {};

}  // namespace

TEST_P(FirstFrames, TwoChannelConstantRateStreamsAreAdmittedAlone)
{
    const FrameCase& c = GetParam();
    TempFolder folder;
    // The same stream is tried bare and inside a wave file, since both ways of loading must come
    // to the same verdict.
    folder.write("plain.mp3", c.stream);
    folder.write("wrapped.wav", wrapped(c.stream));

    for (const char* name : {"plain.mp3", "wrapped.wav"}) {
        SCOPED_TRACE(name);
        const StreamLoadResult load = loadStream(folder.path(), name);
        if (c.admitted) {
            ASSERT_TRUE(load.file) << load.error;
            // 16,000 bytes at 128 kbit per second, which is 16,000 bytes per second, make exactly
            // one second. The leading space belongs to the text.
            EXPECT_EQ(lengthText(load.file->milliseconds(LengthKind::ByteRate)), " 0:01,000");
        } else {
            EXPECT_FALSE(load.file);
            // rfind with position 0 tests only the start of the text: the standard message must
            // come first, then a reason in brackets on a new line, whose wording is left open.
            EXPECT_EQ(load.error.rfind(messages::notStandardMp3(name) + "\n(", 0), 0u) << load.error;
        }
    }
}

// The third byte, offset 2, holds bit rate, sampling rate, padding and private bit. 0x90 stands
// for 128 kbit per s at 44.1 kHz, so 0x92 differs only in the padding bit and 0x91 only in the
// private bit. In the fourth byte the top two bits are the channel mode: 0x64 is joint stereo,
// 0xC4 is mono, and the lower bits do not matter for admission.
INSTANTIATE_TEST_SUITE_P(Encoders, FirstFrames, testing::ValuesIn(std::vector<FrameCase>{
    // The fourth byte: channel mode, mode extension, copyright, original, emphasis.
    {"joint stereo with mode extension", streamWithModeByte(OneSecond, 0x64), true},
    {"joint stereo without mode extension", streamWithModeByte(OneSecond, 0x40), true},
    {"stereo", streamWithModeByte(OneSecond, 0x00), true},
    {"dual channel", streamWithModeByte(OneSecond, 0x80), true},
    {"copyright original and emphasis", streamWithModeByte(OneSecond, 0x7F), true},
    {"side information after the header", withByte(withByte(standardStream(OneSecond), 4, 0x12), 5, 0x34), true},
    {"constant rate Info header", withMarker(standardStream(OneSecond), "Info"), true},
    {"mono", streamWithModeByte(OneSecond, 0xC4), false},
    {"192 kbit per s", withByte(standardStream(OneSecond), 2, 0xB0), false},
    {"48 kHz", withByte(standardStream(OneSecond), 2, 0x94), false},
    {"padded", withByte(standardStream(OneSecond), 2, 0x92), false},
    {"private bit", withByte(standardStream(OneSecond), 2, 0x91), false},
    {"with CRC", withByte(standardStream(OneSecond), 1, 0xFA), false},
    {"variable rate Xing header", withMarker(standardStream(OneSecond), "Xing"), false},
    {"variable rate Xing header in joint stereo", withMarker(streamWithModeByte(OneSecond, 0x64), "Xing"), false},
    {"variable rate VBRI header", withMarker(standardStream(OneSecond), "VBRI"), false},
}), [](const testing::TestParamInfo<FrameCase>& info) { return caseName(info.param.what); });

// --- leading ID3v2 tags -------------------------------------------------------

namespace {

// The tag is kept as finished bytes, and the tests take offsets from its real size. So they hold
// whatever length a footer gives it.
struct TagCase {
    const char* what;
    Bytes tag;
};

void PrintTo(const TagCase& c, std::ostream* out) { *out << c.what; }

// GoogleTest builds the fixture anew for each test and each tag, so no file left by one case is
// there for the next.
class LeadingTags : public testing::TestWithParam<TagCase> {
protected:
    TempFolder folder;
    CopyBuffer buffer = makeCopyBuffer();
};

}  // namespace

TEST_P(LeadingTags, TheEditorMeasuresTheStreamBehindTheTag)
{
    const Bytes& tag = GetParam().tag;
    // A tag stands at both ends, so a length taken from the whole file would be more than one
    // second.
    const Bytes file = concat({tag, standardStream(OneSecond), tagRecord()});
    folder.write("plain.mp3", file);
    folder.write("wrapped.wav", wrapped(file, true));

    FilePair pair;
    const PairLoadResult load = pair.load(folder.path(), "plain.mp3", "wrapped.wav");
    ASSERT_TRUE(load.loaded) << load.error;
    EXPECT_EQ(pair.file(0)->dataOffset, static_cast<std::int64_t>(tag.size()));
    // In the wave file the offset counts from the start of the file: first the wave header, then
    // the tag. For the tag of 91 bytes that is HeaderBytes + 91, against 91 in the plain file.
    EXPECT_EQ(pair.file(1)->dataOffset, static_cast<std::int64_t>(HeaderBytes + tag.size()));
    EXPECT_EQ(pair.lengthText(0, LengthKind::ByteRate), " 0:01,000");
    EXPECT_EQ(pair.lengthText(1, LengthKind::ByteRate), " 0:01,000");
}

TEST_P(LeadingTags, CutAndJoinWriteTheStreamAlone)
{
    const Bytes& tag = GetParam().tag;
    const Bytes first = standardStream(2 * OneSecond);
    // Another mode byte than in the first stream, so that the two can be told apart at their
    // starts.
    const Bytes second = streamWithModeByte(OneSecond, 0x64);
    folder.write("a.mp3", concat({tag, first}));
    folder.write("b.wav", wrapped(concat({tag, second})));

    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "a.mp3", "b.wav").loaded);
    // One second into a stream of two is byte 16,000 of the stream, not of the file. Counted from
    // the start of the file, the first part would hold the tag and lose as many bytes of sound.
    ASSERT_TRUE(runCut(pair, "part", " 0:01,000", buffer).succeeded());
    EXPECT_EQ(slice(folder.read("part1.wav"), HeaderBytes), slice(first, 0, OneSecond));
    // The second part opens with a frame start of its own, put before the bytes that follow the
    // cut; none of the stream's bytes are lost for it.
    EXPECT_EQ(slice(folder.read("part2.wav"), HeaderBytes), concat({frameStart(), slice(first, OneSecond)}));

    ASSERT_TRUE(runJoin(pair, "joined", false, buffer).succeeded());
    // The second stream goes in without its first StandardFrameStartSize bytes, so the joined data
    // has only the frame start of the first stream at its head. Neither tag appears in it.
    EXPECT_EQ(slice(folder.read("joined.wav"), HeaderBytes),
              concat({first, slice(second, StandardFrameStartSize)}));
}

TEST_P(LeadingTags, ConvertThenToMp3GivesTheFileBackByteForByte)
{
    const Bytes& tag = GetParam().tag;
    // Some taggers leave a few bytes between the tag and the first frame.
    const Bytes files[] = {
        concat({tag, standardStream(OneSecond), tagRecord()}),
        concat({tag, Bytes(5, std::byte{0}), streamWithModeByte(OneSecond, 0x64)}),
        concat({tag, Bytes(99, std::byte{0}), standardStream(OneSecond)}),
    };
    // The three files cover a tag at both ends, a gap of 5 bytes with a joint stereo stream, and a
    // gap of 99 bytes. The same names are used again in each round.
    for (const Bytes& original : files) {
        folder.write("song.mp3", original);
        ASSERT_TRUE(wrapMp3(folder.path(), "song.mp3", buffer).succeeded());
        // With the original gone, the comparison below can only read what extraction wrote.
        std::filesystem::remove(folder / "song.mp3");
        const FileOutcome outcome = extractMp3(folder.path(), "song.wav", buffer);
        ASSERT_TRUE(outcome.succeeded()) << outcome.statusLine;
        EXPECT_EQ(folder.read("song.mp3"), original);
    }
}

// The tag marks the start of what was wrapped, however far behind it the
// stream begins.
TEST_P(LeadingTags, ToMp3TakesTheTagThatOpensTheDataWhereverTheStreamBegins)
{
    // The gap is 100 bytes, one more than the longest in the test above. The zeros are part of the
    // file and must come back as well.
    const Bytes original = concat({GetParam().tag, Bytes(100, std::byte{0}), standardStream(OneSecond)});
    folder.write("far.mp3", original);
    ASSERT_TRUE(wrapMp3(folder.path(), "far.mp3", buffer).succeeded());
    std::filesystem::remove(folder / "far.mp3");

    ASSERT_TRUE(extractMp3(folder.path(), "far.wav", buffer).succeeded());
    EXPECT_EQ(folder.read("far.mp3"), original);
}

// Ten bytes are a tag header with nothing behind it, the smallest tag there can be.
INSTANTIATE_TEST_SUITE_P(Sizes, LeadingTags, testing::Values(
    TagCase{"10 bytes", id3v2Tag(10)},
    TagCase{"91 bytes", id3v2Tag(91)},
    TagCase{"91 bytes with a footer", id3v2Tag(91, true)},
    TagCase{"20 KiB", id3v2Tag(20 * 1024)},
    TagCase{"20 KiB with a footer", id3v2Tag(20 * 1024, true)}),
    [](const testing::TestParamInfo<TagCase>& info) { return caseName(info.param.what); });

namespace {

struct LookAlikeCase {
    const char* what;
    Bytes head;  // ten bytes that begin with "ID3" but are no tag header
};

void PrintTo(const LookAlikeCase& c, std::ostream* out) { *out << c.what; }

class TagLookAlikes : public testing::TestWithParam<LookAlikeCase> {};

// Builds the ten bytes of a tag header: the letters, version, a revision of 0, flags and four size
// bytes. The size is written as given and not made sync safe, because one row needs a byte with
// its high bit set.
Bytes tagHeader(unsigned char version, unsigned char flags, std::array<unsigned char, 4> size)
{
    return concat({bytesOf("ID3"), Bytes{std::byte{version}, std::byte{0}, std::byte{flags}, std::byte{size[0]},
                                         std::byte{size[1]}, std::byte{size[2]}, std::byte{size[3]}}});
}

}  // namespace

// Bytes that only look like a tag header are junk before the stream: the
// editor finds the stream behind them, extraction searches from there.
TEST_P(TagLookAlikes, AreNotTakenForATag)
{
    TempFolder folder;
    CopyBuffer buffer = makeCopyBuffer();
    const Bytes stream = standardStream(OneSecond);
    // The name says wave, but there is no RIFF header: the head and the stream are the whole file.
    folder.write("song.wav", concat({GetParam().head, stream}));

    const StreamLoadResult load = loadStream(folder.path(), "song.wav");
    ASSERT_TRUE(load.file) << load.error;
    EXPECT_EQ(load.file->dataOffset, static_cast<std::int64_t>(GetParam().head.size()));
    // An offset of ten with a tag size of zero says that the head was skipped as junk. A real tag
    // would be kept by extraction; here the result below must be the stream alone.
    EXPECT_EQ(load.file->leadingTagSize, 0);
    ASSERT_TRUE(extractMp3(folder.path(), "song.wav", buffer).succeeded());
    EXPECT_EQ(folder.read("song.mp3"), stream);
}

// Each row breaks one rule. The first two have a size of 0, so only the version can rule them out.
// In the last, four times seven set bits make 268,435,455 bytes, far more than the 16,010 of the
// file.
INSTANTIATE_TEST_SUITE_P(Headers, TagLookAlikes, testing::Values(
    LookAlikeCase{"version 5", tagHeader(5, 0, {0, 0, 0, 0})},
    LookAlikeCase{"version 1", tagHeader(1, 0, {0, 0, 0, 0})},
    LookAlikeCase{"size not sync safe", tagHeader(3, 0, {0, 0, 0x80, 0})},
    LookAlikeCase{"flag version 2.3 lacks", tagHeader(3, 0x10, {0, 0, 0, 0})},
    LookAlikeCase{"size past the end", tagHeader(4, 0, {0x7F, 0x7F, 0x7F, 0x7F})}),
    [](const testing::TestParamInfo<LookAlikeCase>& info) { return caseName(info.param.what); });

// --- damaged wave files -------------------------------------------------------

TEST(DamagedWaves, AZeroFilledFileIsRefusedWithAFewReads)
{
    TempFolder folder;
    // 16 MiB of zeros read as chunks of size 0 with headers of 8 bytes are 2,097,152 chunks, which
    // a walk of one read per chunk would visit one by one.
    constexpr std::size_t Zeros = 16 << 20;
    folder.write("zeros.wav", riff({Bytes(Zeros, std::byte{0})}));
    CopyBuffer buffer = makeCopyBuffer();

    // Millions of empty chunks, one system call each, took seconds.
    constexpr int FewReads = 16;
    {
        // No effect is injected; the object is here only to count the file calls. The block ends
        // it before the next one starts, so each operation is measured alone.
        FaultInjection counting(-1, faults::Effect::None);
        EXPECT_EQ(loadStream(folder.path(), "zeros.wav").error,
                  messages::notLayer3Mp3("zeros.wav", "no MPEG audio frame"));
        EXPECT_LT(counting.calls(), FewReads);
    }
    {
        FaultInjection counting(-1, faults::Effect::None);
        EXPECT_EQ(extractMp3(folder.path(), "zeros.wav", buffer).statusLine, messages::notStandard("zeros.wav"));
        EXPECT_LT(counting.calls(), FewReads);
    }
    // A refused extraction must leave no output behind.
    EXPECT_FALSE(folder.exists("zeros.mp3"));
}

TEST(DamagedWaves, ManyOrLargeChunksBeforeTheDataStillLoad)
{
    TempFolder folder;
    const Bytes stream = standardStream(OneSecond);
    // 200 chunks of 8 + 6 bytes put 2,800 bytes between the format chunk and the data.
    Bytes manySmall = formatChunk();
    for (int i = 0; i < 200; ++i)
        manySmall = concat({manySmall, chunk("LIST", Bytes(6, std::byte{1}))});
    // Chunk headers beyond the first bytes read at once.
    const Bytes oneLarge = concat({formatChunk(), chunk("JUNK", Bytes(10'000, std::byte{2}))});

    for (const Bytes& before : {manySmall, oneLarge}) {
        const Bytes file = riff({before, chunk("data", stream)});
        folder.write("song.wav", file);
        const StreamLoadResult load = loadStream(folder.path(), "song.wav");
        ASSERT_TRUE(load.file) << load.error;
        // The data chunk is the last one and its 16,000 bytes are an even number, so no padding
        // byte follows and the stream ends with the file.
        EXPECT_EQ(load.file->dataOffset, static_cast<std::int64_t>(file.size() - stream.size()));
        EXPECT_EQ(lengthText(load.file->milliseconds(LengthKind::ByteRate)), " 0:01,000");
    }
}

// --- files from a real encoder ---------------------------------------------------

#ifndef _WIN32
namespace {

// Makes a 27-second two-tone file with lame; false when sox or lame is missing.
bool encode(const std::filesystem::path& output, const std::string& lameOptions)
{
    // Both programs are looked up first, so that a machine without them leads to a skipped test
    // and not to a failed one.
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0)
        return false;
    // The two sines go to the two channels. The path stands in single quotes, so it must not
    // contain one itself. The exit status of the pipeline is that of lame, its last command.
    const std::string command = "sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 27 sine 237 sine 711 vol 0.4 2>/dev/null | lame --quiet "
                              + lameOptions + " - '" + output.string() + "'";
    return std::system(command.c_str()) == 0;
}

// Must match the 27 seconds given to sox in encode.
constexpr std::int64_t EncodedMilliseconds = 27'000;
// The encoder adds its delay, its padding and a header frame: well under a tenth of a second.
constexpr std::int64_t EncoderSlack = 100;

}  // namespace

TEST(RealEncoder, ConstantRateStereoIsTheStandardStreamVariableRateIsWalked)
{
    TempFolder folder;
    // All three files are needed; if one cannot be made, the whole test is skipped.
    if (!encode(folder / "cbr.mp3", "-b 128 --cbr -m j") || !encode(folder / "vbr.mp3", "-V 2")
        || !encode(folder / "tagged.mp3", "-b 128 --cbr -m j --add-id3v2 --pad-id3v2-size 3000 --tt Title --ta Artist"))
        GTEST_SKIP() << "sox and lame are needed to make the files";

    FilePair pair;
    const PairLoadResult load = pair.load(folder.path(), "cbr.mp3", "tagged.mp3");
    ASSERT_TRUE(load.loaded) << load.error;
    for (int row = 0; row < FilePair::Rows; ++row) {
        // The playing time is measured here, where the tests above ask for the length by byte
        // rate.
        const std::int64_t milliseconds = pair.file(row)->milliseconds(LengthKind::Playing);
        EXPECT_GE(milliseconds, EncodedMilliseconds);
        EXPECT_LE(milliseconds, EncodedMilliseconds + EncoderSlack);
    }
    EXPECT_EQ(pair.file(0)->dataOffset, 0);
    // The tag is padded with 3,000 bytes, and its header and text frames come on top, so the
    // stream must begin beyond that.
    EXPECT_GT(pair.file(1)->dataOffset, 3000);
    pair.close();

    const StreamLoadResult vbr = loadStream(folder.path(), "vbr.mp3");
    ASSERT_TRUE(vbr.file) << vbr.error;
    // A variable-rate file loads but is not marked as standard, unlike the constant-rate file
    // loaded below.
    EXPECT_FALSE(vbr.file->isStandard());
    // An empty second name loads the first file alone.
    EXPECT_TRUE(pair.load(folder.path(), "cbr.mp3", {}).loaded);
    EXPECT_TRUE(pair.file(0)->isStandard());
    pair.close();

    CopyBuffer buffer = makeCopyBuffer();
    // Wrapping and extracting must give back each file byte for byte, also the variable-rate one
    // and the one with a tag.
    for (const char* name : {"cbr", "vbr", "tagged"}) {
        SCOPED_TRACE(name);
        const Bytes original = folder.read(std::string(name) + ".mp3");
        ASSERT_TRUE(wrapMp3(folder.path(), std::string(name) + ".mp3", buffer).succeeded());
        std::filesystem::remove(folder / (std::string(name) + ".mp3"));
        ASSERT_TRUE(extractMp3(folder.path(), std::string(name) + ".wav", buffer).succeeded());
        EXPECT_EQ(folder.read(std::string(name) + ".mp3"), original);
    }
}
#endif
