// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/convert/conversion.h"
#include "texts/messages.h"
#include "formats/id3v1/id3v1.h"
#include "formats/riff/waveheader.h"
#include "files/file.h"
#include "riffbuilder.h"
#include "testsupport.h"
#include "windowslimits.h"

#include <gtest/gtest.h>

#include "childprocess.h"

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// The template exactly as it is compiled in: no size in it has been fitted to a stream that a test
// puts behind it.
Bytes header() { return Bytes(WaveHeaderTemplate.begin(), WaveHeaderTemplate.end()); }

// The bytes from offset `from` to the end. `from` may equal the size, which gives an empty result,
// but must not exceed it, since the iterator range would then be invalid.
Bytes tail(const Bytes& bytes, std::size_t from) { return Bytes(bytes.begin() + static_cast<long>(from), bytes.end()); }

// Each test gets its own folder and copy buffer. wrap turns an .mp3 there into a .wav, extract
// goes the other way, and a test that makes several calls passes the same buffer to all of them.
class Conversion : public testing::Test {
protected:
    FileOutcome wrap(const std::string& name) { return wrapMp3(folder.path(), name, buffer); }
    FileOutcome extract(const std::string& name) { return extractMp3(folder.path(), name, buffer); }

    // No temporary file may be left behind, whatever happened.
    void TearDown() override
    {
        // rfind with position 0 can match only at the start of the name, so this is a prefix test:
        // 0 means the name begins with .kelbrin-, anything else means it does not.
        for (const std::string& name : folder.names())
            EXPECT_NE(name.rfind(".kelbrin-", 0), 0u) << "left behind: " << name;
    }

    TempFolder folder;
    CopyBuffer buffer = makeCopyBuffer();
};

}  // namespace

// The output is a 72-byte header followed by the input. The RIFF size at byte 4 leaves out its own
// first 8 bytes, so 1,000,000 + 72 - 8 gives 1,000,064, while the data size at byte 68 is the bare
// stream length.
TEST_F(Conversion, WrapsAndExtractsByteForByte)
{
    const Bytes stream = standardStream(1'000'000);
    folder.write("a.mp3", stream);
    EXPECT_TRUE(wrap("a.mp3").succeeded());
    const Bytes wrapped = folder.read("a.wav");
    ASSERT_EQ(wrapped.size(), 1'000'072u);
    EXPECT_EQ(littleEndian32At(wrapped, 4), 1'000'064u);
    EXPECT_EQ(littleEndian32At(wrapped, 68), 1'000'000u);
    EXPECT_EQ(littleEndian32At(wrapped, 60), 2'762'106u);
    EXPECT_EQ(tail(wrapped, 72), stream);

    // Without this, the comparison below could pass on the original file even if extract wrote
    // nothing.
    std::filesystem::remove(folder / "a.mp3");
    EXPECT_TRUE(extract("a.wav").succeeded());
    EXPECT_EQ(folder.read("a.mp3"), stream);
}

// A tag at the end is copied but counted in neither size. The file is 72 + 5,000 + 128 = 5,200
// bytes long, yet the RIFF size is 72 + 5,000 - 8 = 5,064, so the RIFF form ends just before the
// tag. Extraction copies on to the end of the file and so brings the tag back.
TEST_F(Conversion, ATagStaysBehindTheDataChunk)
{
    const Bytes original = concat({standardStream(5'000), tagRecord()});
    folder.write("b.mp3", original);
    EXPECT_TRUE(wrap("b.mp3").succeeded());
    const Bytes wrapped = folder.read("b.wav");
    EXPECT_EQ(littleEndian32At(wrapped, 4), 5'064u);
    EXPECT_EQ(littleEndian32At(wrapped, 68), 5'000u);
    EXPECT_EQ(tail(wrapped, 72), original);

    std::filesystem::remove(folder / "b.mp3");
    EXPECT_TRUE(extract("b.wav").succeeded());
    EXPECT_EQ(folder.read("b.mp3"), original);
}

TEST_F(Conversion, EmptyInputGivesAHeaderAlone)
{
    folder.write("e.mp3", {});
    EXPECT_TRUE(wrap("e.mp3").succeeded());
    const Bytes wrapped = folder.read("e.wav");
    // An empty input is no error: the header stands alone, and its RIFF size is 72 - 8 = 64.
    ASSERT_EQ(wrapped.size(), 72u);
    EXPECT_EQ(littleEndian32At(wrapped, 4), 64u);
    EXPECT_EQ(littleEndian32At(wrapped, 68), 0u);
    EXPECT_EQ(littleEndian32At(wrapped, 60), 0u);
}

// Convert makes the header before the copy where it can; it must be the
// header the finished output calls for, whether the output's last 128 bytes
// lie in the input (a tag or not) or reach back into the header itself.
TEST_F(Conversion, TheHeaderIsTheOneTheFinishedOutputCallsFor)
{
    constexpr std::size_t Block = CopyBlockSize;
    const Bytes tagTail = bytesOf("TAG");
    // Lengths on both sides of each limit. With 56 bytes of input the output is exactly 128 bytes,
    // the size of a tag; with 55 it is too short to hold one. At 127 the last 128 bytes still take
    // in one header byte, at 128 they are the whole input. Block - 72 makes the output exactly one
    // copy block, and Block - 71 goes one byte over.
    const std::size_t lengths[] = {1, 55, 56, 57, 127, 128, 129, Block - 72, Block - 71, Block + 5};
    for (const std::size_t length : lengths) {
        for (const bool endsWithTag : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (endsWithTag ? " bytes ending in a tag" : " bytes"));
            Bytes input = standardStream(length);
            // Writes the tag's three opening letters where the last 128 bytes begin. A shorter
            // input has no such place, and the iterator would fall before its beginning, so those
            // lengths run twice with the same plain input.
            if (endsWithTag && length >= id3v1::TagSize)
                std::copy(tagTail.begin(), tagTail.end(), input.end() - static_cast<long>(id3v1::TagSize));
            folder.write("h.mp3", input);
            ASSERT_TRUE(wrap("h.mp3").succeeded());
            const Bytes wrapped = folder.read("h.wav");
            EXPECT_EQ(tail(wrapped, 72), input);

            // Finalising the finished file again must change nothing.
            {
                // The inner scope ends the life of `file` before the contents are read back and
                // compared.
                File file = File::open(folder / "h.wav", File::Mode::ReadWrite);
                ASSERT_TRUE(UpdateWaveHeader(file));
            }
            EXPECT_EQ(folder.read("h.wav"), wrapped);
            if (endsWithTag && length >= id3v1::TagSize) {
                // The tag is taken off the data size: an input of 129 bytes leaves 1, and one of
                // 128 leaves 0.
                EXPECT_EQ(littleEndian32At(wrapped, 68), length - id3v1::TagSize);
            }
        }
    }
}

TEST_F(Conversion, ExtensionsAreComparedWithoutCase)
{
    // Wrapping goes by the name alone: content that is no mp3 stream is accepted too. The output
    // gets a lower-case extension whatever the case of the input's.
    folder.write("Live.MP3", bytesOf("not even mp3 data"));
    EXPECT_TRUE(wrap("Live.MP3").succeeded());
    EXPECT_TRUE(folder.exists("Live.wav"));
}

namespace {

struct Refusal {
    const char* title;
    std::string name;
    Bytes content;
    // True runs wrap on the file, false runs extract.
    bool wrapping;
    std::string line;
};

// GoogleTest finds this by argument-dependent lookup and prints the title for a failing case,
// instead of dumping the bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.title; }

// Deriving from the fixture as well gives each case the check for leftover temporary files in
// TearDown.
class Refusals : public Conversion, public testing::WithParamInterface<Refusal> {};

}  // namespace

TEST_P(Refusals, LeaveALineAndNoOutput)
{
    const Refusal& r = GetParam();
    folder.write(r.name, r.content);
    const auto before = folder.names();
    const FileOutcome outcome = r.wrapping ? wrap(r.name) : extract(r.name);
    EXPECT_EQ(outcome.statusLine, r.line);
    // A refused input is not a write problem; that flag is what separates these cases from an
    // output that cannot be written.
    EXPECT_FALSE(outcome.writeProblem);
    // Comparing the whole listing catches an output under any name, not just the expected one.
    EXPECT_EQ(folder.names(), before);
}

// Only the last extension counts, so x.mp3.bak is refused. An input for extraction needs at least
// 100 bytes, and a plain stream must start within the first 100: offset 100 is refused here, while
// offset 99 is accepted among the stream starts below. A RIFF file is judged by its chunks: a PCM
// format is refused even though its data chunk holds a standard stream, and a chunk whose size
// runs past the end of the file hides the data chunk after it.
INSTANTIATE_TEST_SUITE_P(Cases, Refusals, testing::Values(
    Refusal{"backup_name", "x.mp3.bak", standardStream(500), true, "Not \".mp3\": x.mp3.bak"},
    Refusal{"no_extension", "readme", standardStream(500), true, "Not \".mp3\": readme"},
    Refusal{"wav_to_wav", "c.wav", standardStream(500), true, "Not \".mp3\": c.wav"},
    Refusal{"mp3_to_mp3", "d.mp3", standardStream(500), false, "Not \".wav\": d.mp3"},
    Refusal{"ninety_nine_bytes", "s.wav", standardStream(99), false, "s.wavtoo short"},
    Refusal{"padded_frame", "p.wav",
            concat({bytesOf("xx"), bytesOf("\xFF\xFB\x92\x44"), Bytes(200, std::byte{0})}), false,
            "p.wav is not in standard mp3 format !"},
    Refusal{"sync_beyond_the_window", "late.wav", concat({Bytes(100, std::byte{0}), standardStream(200)}), false,
            "late.wav is not in standard mp3 format !"},
    Refusal{"pcm_wave", "pcm.wav",
            riff({formatChunk(Pcm), chunk("data", standardStream(300))}), false,
            "pcm.wav is not in standard mp3 format !"},
    Refusal{"riff_without_data", "nodata.wav", riff({formatChunk(), chunk("LIST", Bytes(200))}),
            false, "nodata.wav is not in standard mp3 format !"},
    Refusal{"chunk_size_past_the_end", "past.wav",
            riff({formatChunk(), chunk("junk", Bytes(100), 0x7FFFFFF0),
                      chunk("data", standardStream(300))}),
            false, "past.wav is not in standard mp3 format !"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.title); });

namespace {

struct StreamStart {
    const char* title;
    Bytes content;
    // Offset in `content` of the first byte that must reach the output; everything after it is
    // copied, to the end of the file.
    std::size_t expectedStart;
};

void PrintTo(const StreamStart& c, std::ostream* out) { *out << c.title; }

class StreamStarts : public Conversion, public testing::WithParamInterface<StreamStart> {};

}  // namespace

TEST_P(StreamStarts, ExtractionCopiesFromTheStreamStartToTheEnd)
{
    const StreamStart& s = GetParam();
    folder.write("in.wav", s.content);
    EXPECT_EQ(extract("in.wav").statusLine, "");
    EXPECT_EQ(folder.read("in.mp3"), tail(s.content, s.expectedStart));
}

// In the last case the start is the sum of the RIFF header (12), the format chunk (40), the LIST
// chunk's header (8), its content (5), the pad byte that RIFF puts after an odd length (1) and the
// data chunk's header (8), which is 74. Leaving out the pad byte would put the walk over the
// chunks one byte off.
INSTANTIATE_TEST_SUITE_P(Cases, StreamStarts, testing::Values(
    StreamStart{"plain_at_ten", concat({Bytes(10, std::byte{1}), standardStream(200)}), 10},
    StreamStart{"exactly_one_hundred_bytes", concat({Bytes(10, std::byte{1}), standardStream(90)}), 10},
    // A match at the window's last positions is seen whole.
    StreamStart{"plain_at_ninety_nine", concat({Bytes(99, std::byte{1}), standardStream(200)}), 99},
    StreamStart{"other_channel_mode", concat({bytesOf("\xFF\xFB\x90\xC4"), Bytes(200, std::byte{3})}), 0},
    StreamStart{"data_after_an_odd_chunk",
                riff({formatChunk(), chunk("LIST", Bytes(5, std::byte{7})), chunk("data", standardStream(300))}),
                12 + 40 + 8 + 5 + 1 + 8}),
    [](const testing::TestParamInfo<StreamStart>& info) { return std::string(info.param.title); });

// The RIFF size sits at byte 4, inside the range searched for a plain stream. If that search came
// before the RIFF check, extraction would begin at byte 4 instead of 72.
TEST_F(Conversion, SizeFieldsThatLookLikeAStreamAreNotTakenForIt)
{
    // 9,501,703 bytes give the RIFF size 9,501,695, stored as FF FB 90 00.
    const Bytes stream = standardStream(9'501'703 - 72);
    folder.write("big.mp3", stream);
    ASSERT_TRUE(wrap("big.mp3").succeeded());
    const Bytes wrapped = folder.read("big.wav");
    // Makes sure the size really has the misleading bytes; with any other value the test would
    // pass without trying anything.
    ASSERT_EQ(std::to_integer<int>(wrapped[4]), 0xFF);
    ASSERT_EQ(std::to_integer<int>(wrapped[5]), 0xFB);
    ASSERT_EQ(std::to_integer<int>(wrapped[6]), 0x90);
    std::filesystem::remove(folder / "big.mp3");
    EXPECT_TRUE(extract("big.wav").succeeded());
    EXPECT_EQ(folder.read("big.mp3"), stream);
}

TEST_F(Conversion, AnExistingOutputIsReplacedWhole)
{
    folder.write("a.mp3", standardStream(300));
    folder.write("a.wav", Bytes(100'000, std::byte{9}));
    EXPECT_TRUE(wrap("a.mp3").succeeded());
    // 72 + 300 bytes: none of the 100,000 old ones may remain behind the new content.
    EXPECT_EQ(folder.read("a.wav").size(), 372u);
}

// POSIX lets a rename replace a read-only file in a writable folder, so the output's own
// permissions have to decide here.
TEST_F(Conversion, AReadOnlyOutputIsNeverReplaced)
{
    folder.write("a.mp3", standardStream(300));
    folder.write("a.wav", bytesOf("keep me"));
    std::filesystem::permissions(folder / "a.wav", std::filesystem::perms::owner_read);
    const FileOutcome outcome = wrap("a.mp3");
    EXPECT_EQ(outcome.statusLine, "Cannot write: a.wav (read-only)");
    EXPECT_TRUE(outcome.writeProblem);
    EXPECT_EQ(folder.read("a.wav"), bytesOf("keep me"));
}

// The output name a.mp3 leads to the input a.wav, so writing it would destroy the data being read.
// Comparing names cannot reveal this, as the two differ.
TEST_F(Conversion, AnOutputThatIsTheInputIsNeverWritten)
{
    const Bytes wrapped = concat({header(), standardStream(300)});
    for (bool symbolic : {false, true}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        // Clears the link left by the pass before; in the first pass there is none, and remove
        // then simply returns false.
        std::filesystem::remove(folder / "a.mp3");
        folder.write("a.wav", wrapped);
        // Hard links come first in the loop, so they have been checked before a system without
        // symbolic links skips the rest.
        if (symbolic && !symbolicLinksAllowed())
            GTEST_SKIP() << NoSymbolicLinks;
        if (symbolic)
            std::filesystem::create_symlink("a.wav", folder / "a.mp3");
        else
            std::filesystem::create_hard_link(folder / "a.wav", folder / "a.mp3");
        const FileOutcome outcome = extract("a.wav");
        EXPECT_EQ(outcome.statusLine, "Would overwrite the input: a.mp3");
        EXPECT_EQ(folder.read("a.wav"), wrapped);
    }
}

TEST_F(Conversion, InputsThatCannotBeOpenedAreReported)
{
    EXPECT_EQ(wrap("gone.mp3").statusLine, "Cannot open: gone.mp3 (no such file or folder)");
    std::filesystem::create_directory(folder / "folder.mp3");
    EXPECT_EQ(wrap("folder.mp3").statusLine, "Cannot open: folder.mp3 (not a file)");
}

// On Windows a folder's read-only attribute does not stop writes; access lists do.
#ifndef _WIN32
TEST_F(Conversion, AFolderThatCannotBeWrittenIsReported)
{
    folder.write("a.mp3", standardStream(300));
    // Root may write into any folder: the folder and the song are another user's.
    AsUnprivilegedUser::handOver(folder.path().string());
    AsUnprivilegedUser::handOver((folder / "a.mp3").string());
    // Read and execute still let the song be found and opened, so what fails is making the output,
    // not opening the input.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Lives to the end of the test body, so it covers the call to wrap and is gone again when
    // TearDown lists the folder.
    const AsUnprivilegedUser unprivileged;
    const FileOutcome outcome = wrap("a.mp3");
    EXPECT_EQ(outcome.statusLine, "Cannot write: a.wav (no permission)");
    EXPECT_TRUE(outcome.writeProblem);
}
#endif

TEST_F(Conversion, InputsTooLargeForTheHeaderAreRefused)
{
    // Sparse: the size is what matters, and nothing is read before the refusal.
    folder.write("huge.mp3", {});
    // The RIFF size would be the length + 64, here 4,294,967,232 + 64 = 4,294,967,296, one more
    // than 32 bits can hold.
    std::filesystem::resize_file(folder / "huge.mp3", 0xFFFFFFFFull - 63);
    EXPECT_EQ(wrap("huge.mp3").statusLine, "huge.mp3 is too large");
    EXPECT_FALSE(folder.exists("huge.wav"));
}

TEST(ConvertCommand, ReportsEveryFileAndCompletes)
{
    TempFolder folder;
    folder.write("a.mp3", standardStream(1'000));
    folder.write("notes.txt", bytesOf("text"));
    folder.write("b.wav", standardStream(1'000));
    BatchRun run(folder.path(), {{"a.mp3", true}, {"b.wav", true}, {"notes.txt", true}});
    // Refused files do not make the command fail, and they bring no error box. Their lines come in
    // list order, and a.mp3, which succeeds, adds none.
    EXPECT_TRUE(runConvert(run.context));
    EXPECT_EQ(run.report(), (std::vector<std::string>{"Not \".mp3\": b.wav", "Not \".mp3\": notes.txt",
                                                       "information: Conversion completed"}));
    EXPECT_TRUE(folder.exists("a.wav"));
    // The list is read again once for the whole batch, not once per file.
    EXPECT_EQ(run.list.reReads, 1);
}

TEST(ConvertCommand, AWriteProblemShowsItsBoxAndGoesOn)
{
    TempFolder folder;
    folder.write("a.mp3", standardStream(300));
    folder.write("b.mp3", standardStream(300));
    folder.write("a.wav", bytesOf("read-only"));
    std::filesystem::permissions(folder / "a.wav", std::filesystem::perms::owner_read);
    BatchRun run(folder.path(), {{"a.mp3", true}, {"b.mp3", true}});
    runConvert(run.context);
    // The box follows the line of the file that caused it, and the batch then carries on to b.mp3
    // and still reports completion.
    EXPECT_EQ(run.report(), (std::vector<std::string>{"Cannot write: a.wav (read-only)", "error: Problems while writing",
                                                       "information: Conversion completed"}));
    EXPECT_TRUE(folder.exists("b.wav"));
}
