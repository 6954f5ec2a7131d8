// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "texts/messages.h"
#include "commands/editor/filepair.h"
#include "commands/editor/lengthtext.h"
#include "commands/editor/loadedstream.h"
#include "editor_fixtures.h"
#include "riffbuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// Checks how the editor admits files and describes them, from a single stream up to a pair. A
// table of file contents goes through loadStream(), which must either find the stream's offset and
// length or refuse with an exact message. A second table checks lengthText() by itself, the
// function that also turns the loaded lengths into text. The FilePair tests then cover what a pair
// shows for one or two files, how inverting swaps them, and how a refusal leaves it closed.
constexpr const char* FormatNote = "\n\n (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)";

Bytes filled(std::size_t size, unsigned char value) { return Bytes(size, std::byte{value}); }

// The size of the file decides between the two refusals: below 100 bytes it is reported as empty
// or not standard, from 100 bytes on as not standard together with what was found.
enum class Expect { Loaded, EmptyReport, NotStandardReport };

struct LoadCase {
    const char* what;
    Bytes content;
    Expect expect;
    // Position of the stream's first byte in the file; read for Loaded cases alone, so the
    // refusals simply hold 0.
    std::int64_t dataOffset;
    const char* length;
};

std::vector<LoadCase> loadCases()
{
    // At 128 kbit/s a millisecond takes 16 bytes, so 1,600,000 bytes last 100,000 ms, or 1:40,000.
    // Counting the 128 bytes of a tag would give 1:40,008, so the tagged cases also show that the
    // tag is left out of the length.
    const Bytes stream = standardStream(1'600'000);
    Bytes padded = standardStream(1'600'000);
    // Sets the padding bit in the first frame's header. That frame then claims 418 bytes instead
    // of 417, and no frame starts where it says the next one should.
    padded[2] = std::byte{0x92};
    Bytes sizeFieldsHoldSync = wrapped(standardStream(1000));
    // Puts a frame header's four bytes into the RIFF size field at offset 4. A plain search from
    // the start of the file would stop there instead of at the data, 72 bytes in.
    std::memcpy(sizeFieldsHoldSync.data() + 4, "\xFF\xFB\x90\x44", 4);

    // A "TAG" in a chunk before a stream shorter than a tag: not a tag behind the stream.
    Bytes junk = filled(80, 0x20);
    std::memcpy(junk.data(), "TAG", 3);
    // The letters stand exactly 128 bytes before the end of the file, where a tag would start: 80
    // bytes of junk, 8 of chunk header and 40 of stream. They lie in front of the stream, so they
    // must not count as its tag.
    const Bytes tagBeforeStream = riff({formatChunk(), chunk("JUNK", junk), chunk("data", standardStream(40))});

    // The offsets add up the 12-byte RIFF header, the 40-byte format chunk and what follows. The
    // LIST chunk takes 14 bytes: 8 of header, 5 of content and a pad byte, because RIFF chunks
    // start at even offsets. Lengths round down: 1,000 bytes / 16 = 62.5 gives 62 ms. The 160
    // bytes behind 100 zeros are less than one 417-byte frame, so there is no second frame to
    // confirm the first.
    return {
        {"plain", stream, Expect::Loaded, 0, " 1:40,000"},
        {"plain with tag", concat({stream, tagRecord()}), Expect::Loaded, 0, " 1:40,000"},
        {"wrapped with tag", wrapped(concat({stream, tagRecord()}), true), Expect::Loaded, 72, " 1:40,000"},
        {"size fields hold the sync", sizeFieldsHoldSync, Expect::Loaded, 72, " 0:00,062"},
        {"odd chunk before data", riff({formatChunk(), chunk("LIST", filled(5, 1)), chunk("data", standardStream(16'000))}),
         Expect::Loaded, 12 + 40 + 14 + 8, " 0:01,000"},
        {"sync near the end of the search", riff({formatChunk(), chunk("data", concat({filled(97, 0), standardStream(160)}))}),
         Expect::Loaded, 12 + 40 + 8 + 97, " 0:00,010"},
        {"tag text before a short stream", tagBeforeStream, Expect::Loaded, 12 + 40 + 88 + 8, " 0:00,002"},
        {"exactly 100 bytes", standardStream(100), Expect::Loaded, 0, " 0:00,006"},
        // Refusals name what they found in place of a length.
        {"padded first frame", padded, Expect::NotStandardReport, 0,
         "MPEG 1 layer 3, 128 kbit/s, 44.1 kHz, no frame behind it"},
        {"RIFF without data chunk", riff({formatChunk(), chunk("JUNK", standardStream(200))}),
         Expect::NotStandardReport, 0, "no MPEG audio frame"},
        {"RIFF of another format", riff({formatChunk(Pcm), chunk("data", standardStream(200))}),
         Expect::NotStandardReport, 0, "a PCM wave file"},
        // Further on, a lone frame start is no stream: two frames in a row are.
        {"sync beyond the search", riff({formatChunk(), chunk("data", concat({filled(100, 0), standardStream(160)}))}),
         Expect::NotStandardReport, 0, "no MPEG audio frame"},
        {"the letters ID3 in front", concat({bytesOf("ID3"), standardStream(200)}), Expect::Loaded, 3, " 0:00,012"},
        {"99 bytes", standardStream(99), Expect::EmptyReport, 0, ""},
        {"50 bytes", standardStream(50), Expect::EmptyReport, 0, ""},
        {"empty", Bytes{}, Expect::EmptyReport, 0, ""},
    };
}

class Loading : public testing::TestWithParam<LoadCase> {};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

TEST_P(Loading, AdmitsOnlyStandardStreams)
{
    const LoadCase& c = GetParam();
    TempFolder folder;
    // Bare streams get the .wav name as well, so the content has to decide, not the extension.
    folder.write("song.wav", c.content);

    StreamLoadResult load = loadStream(folder.path(), "song.wav");

    switch (c.expect) {
    case Expect::Loaded:
        // ASSERT ends the test here on a refusal, before the lines below dereference load.file.
        ASSERT_TRUE(load.file) << load.error;
        EXPECT_EQ(load.error, "");
        EXPECT_EQ(load.file->dataOffset, c.dataOffset);
        EXPECT_EQ(lengthText(load.file->milliseconds(LengthKind::ByteRate)), c.length);
        break;
    case Expect::EmptyReport:
        EXPECT_FALSE(load.file);
        EXPECT_EQ(load.error, std::string("\"song.wav\" is empty or not in standard mp3 format !") + FormatNote);
        break;
    case Expect::NotStandardReport:
        EXPECT_FALSE(load.file);
        // For this outcome c.length holds the finding, which the message puts in brackets on a
        // line of its own.
        EXPECT_EQ(load.error, std::string("\"song.wav\" is not in standard mp3 format !") + FormatNote + "\n("
                                  + c.length + ")");
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Loading, testing::ValuesIn(loadCases()),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             std::string name = info.param.what;
                             // GoogleTest takes just letters, digits and underscores in test
                             // names, so the spaces must go. The cast is needed because isalnum()
                             // is undefined for negative char values.
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

// TEST does not use the Loading class above, so this is a plain test without a parameter.
TEST(Loading, MissingFileIsRefusedByItsQuotedName)
{
    TempFolder folder;
    const StreamLoadResult load = loadStream(folder.path(), "gone.mp3");
    EXPECT_FALSE(load.file);
    EXPECT_EQ(load.error, "\"gone.mp3\" cannot be opened");
}

TEST(Loading, ReadOnlyFileIsLoadedAndLeftUnchanged)
{
    TempFolder folder;
    const Bytes content = standardStream(16'000);
    folder.write("ro.mp3", content);
    std::filesystem::permissions(folder / "ro.mp3", std::filesystem::perms::owner_read);

    FilePair pair;
    const PairLoadResult load = pair.load(folder.path(), "ro.mp3", "");
    ASSERT_TRUE(load.loaded) << load.error;
    EXPECT_EQ(pair.lengthText(0, LengthKind::ByteRate), " 0:01,000");
    // Closed before the file is read back, so that the comparison covers closing as well as
    // loading.
    pair.close();
    EXPECT_EQ(folder.read("ro.mp3"), content);
}

namespace {

struct LengthCase {
    std::int64_t milliseconds;
    const char* text;
};

class LengthTexts : public testing::TestWithParam<LengthCase> {};

void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.milliseconds << " ms"; }

}  // namespace

TEST_P(LengthTexts, MinutesSecondsMilliseconds)
{
    EXPECT_EQ(lengthText(GetParam().milliseconds), GetParam().text);
}

// Minutes are padded with a space to two places and grow beyond that: " 1", "10", "100". For 2 GB,
// 2^31 / 16 - 1 = 134,217,727 ms, which is 2,236 minutes and 57,727 ms. The milliseconds also name
// the tests, so a value may appear just once.
INSTANTIATE_TEST_SUITE_P(Table, LengthTexts, testing::Values(
    LengthCase{0, " 0:00,000"},
    LengthCase{5, " 0:00,005"},
    LengthCase{6'250, " 0:06,250"},
    LengthCase{59'999, " 0:59,999"},
    LengthCase{100'000, " 1:40,000"},
    LengthCase{600'000, "10:00,000"},
    LengthCase{6'000'000, "100:00,000"},
    // The longest file under 2 GB.
    LengthCase{(std::int64_t{1} << 31) / 16 - 1, "2236:57,727"},
    // Past 2 GB the count goes on rather than wrapping.
    LengthCase{(std::int64_t{5} << 30) / 16, "5592:24,320"}),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::to_string(info.param.milliseconds) + "ms"; });

// --- the pair ---------------------------------------------------------------

TEST(FilePair, TwoFilesShowNamesLengthsAndJoinedBaseName)
{
    TempFolder folder;
    folder.write("a.mp3", standardStream(100'000));
    // One bare and one wrapped file give the two different data offsets, 0 and 72, which show
    // below whether inverting moves the stream along with its name.
    folder.write("b.wav", wrapped(standardStream(1'600'000)));

    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "a.mp3", "b.wav").loaded);
    EXPECT_TRUE(pair.holdsTwo());
    EXPECT_EQ(pair.nameText(0), "a.mp3");
    EXPECT_EQ(pair.nameText(1), "b.wav");
    EXPECT_EQ(pair.lengthText(0, LengthKind::ByteRate), " 0:06,250");
    EXPECT_EQ(pair.lengthText(1, LengthKind::ByteRate), " 1:40,000");
    EXPECT_EQ(pair.outputBaseName(), "a + b");

    // Inverting changes what the indexes mean: 0 is now the second file loaded, and the proposed
    // name follows the new order.
    pair.invert();
    EXPECT_TRUE(pair.isInverted());
    EXPECT_EQ(pair.nameText(0), "b.wav");
    EXPECT_EQ(pair.lengthText(0, LengthKind::ByteRate), " 1:40,000");
    EXPECT_EQ(pair.file(0)->dataOffset, 72);
    EXPECT_EQ(pair.outputBaseName(), "b + a");

    pair.invert();
    EXPECT_FALSE(pair.isInverted());
    EXPECT_EQ(pair.nameText(0), "a.mp3");
    EXPECT_EQ(pair.file(0)->dataOffset, 0);
    EXPECT_EQ(pair.outputBaseName(), "a + b");
}

TEST(FilePair, OneFileProposesTheFixedName)
{
    TempFolder folder;
    folder.write("a.mp3", standardStream(1000));
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "a.mp3", "").loaded);
    EXPECT_FALSE(pair.holdsTwo());
    // An index without a file yields empty text, so a caller can show both places without asking
    // holdsTwo() first.
    EXPECT_EQ(pair.nameText(1), "");
    EXPECT_EQ(pair.lengthText(1, LengthKind::ByteRate), "");
    EXPECT_EQ(pair.outputBaseName(), "NewFileName");
}

TEST(FilePair, FirstRefusalClosesThePairAndStops)
{
    TempFolder folder;
    folder.write("good.mp3", standardStream(1000));
    folder.write("short.mp3", standardStream(50));

    FilePair pair;
    PairLoadResult load = pair.load(folder.path(), "good.mp3", "short.mp3");
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(load.error, messages::emptyOrNotStandardMp3("short.mp3"));
    EXPECT_FALSE(pair.isLoaded());
    // The first file had loaded well, yet it is gone too: a pair is held whole or not at all.
    EXPECT_EQ(pair.file(0), nullptr);

    // When File 1 fails, File 2 is not looked at.
    load = pair.load(folder.path(), "missing.mp3", "short.mp3");
    EXPECT_EQ(load.error, "\"missing.mp3\" cannot be opened");

    // A new load replaces an earlier pair.
    ASSERT_TRUE(pair.load(folder.path(), "good.mp3", "").loaded);
    EXPECT_EQ(pair.nameText(0), "good.mp3");
}

TEST(FilePair, NoFirstNameLoadsNothingAndSaysNothing)
{
    TempFolder folder;
    FilePair pair;
    const PairLoadResult load = pair.load(folder.path(), "", "");
    EXPECT_FALSE(load.loaded);
    // An empty error does not mean success here; a caller has to look at loaded.
    EXPECT_EQ(load.error, "");
}
