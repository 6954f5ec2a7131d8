// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Set Tag on files that carry an ID3v2 tag, as rippers, shops and other
// taggers write them: the frames players show are kept in step with the
// ID3v1 tag, and everything else of the file stays byte for byte. The tags
// are read back with TagLib and, where installed, mutagen: readers that are
// not ours.
#include "commands/tag/updatetag.h"
#include "files/faults.h"
#include "files/folderlisting.h"
#include "files/recovery.h"
#include "formats/id3v2/id3v2.h"
#include "id3v2builder.h"
#include "riffbuilder.h"
#include "testsupport.h"
#include "windowslimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <span>

#ifdef KELBRIN_HAVE_TAGLIB
#include <attachedpictureframe.h>
#include <id3v2tag.h>
#include <mpegfile.h>
#include <tpropertymap.h>
#endif

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t AudioSize = 5'000;
constexpr std::size_t PictureSize = 3'000;
// The name carries a track number and a title, and NewValues has neither: the tests expect track 7
// and the title below to come from here.
const std::string TokyoName = "07 \u6771\u4eac Nights.mp3";
const std::string TokyoTitle = "\u6771\u4eac Nights";
// The artist has a letter that Latin-1 can hold, the album has Greek ones that it cannot, so a tag
// whose old texts are Latin-1 must take another encoding for them.
const TagInputs NewValues{.artist = "Bj\u00f6rk", .album = "\u03a0\u03bf\u03c4\u03ad", .year = "2024", .comment = "new"};

// Several helpers serve only the tests that read tags back with TagLib, which
// a build without it leaves out.
[[maybe_unused]] std::size_t tagSizeOf(const Bytes& file)
{
    // A file too short for a header counts as having no tag. The check also guards the span below,
    // which has a fixed length and would read past the end of a shorter file.
    if (file.size() < id3v2::HeaderSize)
        return 0;
    return static_cast<std::size_t>(id3v2TagSize(std::span<const std::byte, id3v2::HeaderSize>(file.data(), id3v2::HeaderSize)));
}

// Looks at every offset, so a frame counts as kept even if the update moved it within the tag.
[[maybe_unused]] bool contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// The file must hold at least count bytes, or the range would start before its beginning.
Bytes lastBytes(const Bytes& file, std::size_t count) { return Bytes(file.end() - static_cast<std::ptrdiff_t>(count), file.end()); }

// The ID3v1 record Set Tag gives a file of this name that has no ID3v2 tag.
Bytes recordWithoutId3v2(const std::string& name, const TagInputs& inputs)
{
    // Runs the same update on a bare stream of the same name, so a test can compare records
    // without spelling out the 128 bytes. A record that took anything from an old ID3v2 tag would
    // differ from this one.
    TempFolder folder;
    folder.write(name, standardStream(AudioSize));
    EXPECT_TRUE(UpdateTag(folder / name, inputs).succeeded());
    return lastBytes(folder.read(name), 128);
}

// One shape of an existing tag, from which taggedFile builds a whole file. The name in what also
// becomes part of the test's name.
struct Fixture {
    const char* what;
    unsigned version;
    std::size_t padding;
    Bytes extendedHeader{};
    bool unsynchronised = false;
    // Tells which result the test expects, not what the update computes. The table has paddings of
    // 0, 512 and 1024 bytes: with 0 the tag has to grow, with the other two its size must stay.
    bool fitsInPadding() const { return padding > 200; }
};

void PrintTo(const Fixture& f, std::ostream* out) { *out << f.what; }

// The data ends in FF E0, which looks like the start of an MPEG frame. Unsynchronisation exists to
// break up such pairs, so this frame gives it something to do.
Id3Frame unknownFrame() { return {"ZKLB", bytesOf("bytes of a frame nobody knows \xFF\xE0")}; }
// A comment frame with a description of its own. Comment frames are told apart by description, so
// writing the user's comment must leave this one alone.
Id3Frame itunesComment() { return {"COMM", latin1Comment("iTunNORM", " 00000A2B 00000A2B")}; }

// The frames to be replaced stand on both sides of those to be kept: texts, then picture, unknown
// frame and iTunNORM, then the old comment. An update thus has to carry the kept ones over from
// the middle. The file has no ID3v1 record, so a successful update also adds 128 bytes at the end.
[[maybe_unused]] Bytes taggedFile(const Fixture& f, const Bytes& picture)
{
    Id3Tag tag{f.version,
               {{"TIT2", latin1Text("Old Title")},
                {"TPE1", latin1Text("Old Artist")},
                {"TALB", latin1Text("Old Album")},
                {"APIC", pictureData(picture)},
                unknownFrame(),
                itunesComment(),
                {"COMM", latin1Comment("", "old comment")}},
               f.padding, f.extendedHeader, f.unsynchronised};
    return concat({id3v2TagOf(tag), standardStream(AudioSize)});
}

// A CRC flag with the CRC of the frames left as zeros: nothing checks it
// before Set Tag, which must make it true.
Bytes v23ExtendedHeaderWithCrc()
{
    // 14 bytes: four for the size, which in 2.3 leaves itself out (10), two for flags with 0x80
    // for "CRC present", four for the padding size and four for the CRC. Padding size and CRC both
    // start as zero, so a right value after the update must have been put there by it.
    return Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{10}, std::byte{0x80}, std::byte{0},
                 std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0},
                 std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}};
}

// The size in 2.4 counts its own four bytes: 4 + 1 for the number of flag bytes + 1 for the flags
// + 1 for the data length of the flag that is set, which is zero.
Bytes v24ExtendedHeader()
{
    // Size 6, one flag byte, "tag is an update".
    return Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{7}, std::byte{1}, std::byte{0x40}, std::byte{0}};
}

// Lets mutagen read the first text of the first frame named key. The result is "-" if the tag has
// no such frame, and nullopt if the command fails. The answer goes through mutagen.out beside the
// tested file, so that folder has one more file afterwards. The script stands in double quotes on
// the command line and the paths in single ones, so neither may contain its own kind of quote.
[[maybe_unused]] std::optional<std::string> mutagenSays(const fs::path& file, const std::string& key)
{
    const std::string script = "import sys, mutagen.id3\n"
                               "t = mutagen.id3.ID3(sys.argv[1])\n"
                               "f = t.getall(sys.argv[2])\n"
                               "sys.stdout.buffer.write(str(f[0].text[0]).encode() if f else b'-')\n";
    const fs::path out = file.parent_path() / "mutagen.out";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + file.string() + "' " + key + " > '" + out.string() + "' 2>/dev/null";
    // A failure gives no value, which is unequal to every string, so the caller's comparison fails
    // instead of passing by accident.
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}


}  // namespace

class Id3v2InStep : public testing::TestWithParam<Fixture> {};

// Builds a tagged file, updates it once and checks it in two ways: first the raw bytes, to show
// that audio, version and foreign frames are unchanged, then the values as independent readers
// report them.
TEST_P(Id3v2InStep, PlayersReadTheNewValuesAndEverythingElseStays)
{
#ifndef KELBRIN_HAVE_TAGLIB
    GTEST_SKIP() << "built without TagLib: ID3v2 tags are left as they are";
#else
    // The name holds characters that some systems cannot store in a file name; the test is then
    // skipped, not failed.
    if (!nameCanBeMade(TokyoName))
        GTEST_SKIP() << NoSuchName;
    const Fixture& f = GetParam();
    const Bytes picture = jpegBytes(PictureSize);
    const Bytes before = taggedFile(f, picture);
    TempFolder folder;
    folder.write(TokyoName, before);

    const FileOutcome outcome = UpdateTag(folder / TokyoName, NewValues);
    ASSERT_TRUE(outcome.succeeded()) << outcome.statusLine;
    // A complete update has nothing to report. A tag that had to be left alone would put its note
    // here, as the 2.2 test further down shows.
    EXPECT_EQ(outcome.statusLine, "");
    const Bytes after = folder.read(TokyoName);

    // In place when the padding holds the new frames; grown otherwise.
    const std::size_t oldTag = tagSizeOf(before), newTag = tagSizeOf(after);
    // The new file must have room for the tag and the ID3v1 record. Without this stop the slice
    // for the audio below could end before it begins.
    ASSERT_LE(newTag + 128, after.size());
    if (f.fitsInPadding())
        EXPECT_EQ(newTag, oldTag);
    else
        EXPECT_GT(newTag, oldTag);
    // Between the tag and the last 128 bytes there must be exactly the original stream, whether
    // the tag grew or not.
    EXPECT_EQ(Bytes(after.begin() + static_cast<std::ptrdiff_t>(newTag), after.end() - 128), standardStream(AudioSize));
    // The record must be the one a file without ID3v2 gets, so nothing of "Old Title" or "Old
    // Artist" may have found its way into it.
    EXPECT_EQ(lastBytes(after, 128), recordWithoutId3v2(TokyoName, NewValues));
    const Bytes tagBytes(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(newTag));
    // The update keeps the tag's major version; a 2.3 tag is not turned into 2.4.
    EXPECT_EQ(tagBytes[id3v2::MajorVersionOffset], std::byte(static_cast<unsigned char>(f.version)));
    // Unsynchronisation puts extra zero bytes into the stored frames, so a search for their plain
    // bytes would miss them. For such a tag the picture is still compared through TagLib below.
    if (!f.unsynchronised) {
        EXPECT_TRUE(contains(tagBytes, frameBytes(f.version, unknownFrame())));
        EXPECT_TRUE(contains(tagBytes, frameBytes(f.version, itunesComment())));
        EXPECT_TRUE(contains(tagBytes, frameBytes(f.version, {"APIC", pictureData(picture)})));
    }

    if (haveMutagen()) {
        EXPECT_EQ(mutagenSays(folder / TokyoName, "TIT2"), TokyoTitle);
        EXPECT_EQ(mutagenSays(folder / TokyoName, "TPE1"), NewValues.artist);
        EXPECT_EQ(mutagenSays(folder / TokyoName, "TALB"), NewValues.album);
        // The number is written without the leading zero of the file name: "07" becomes "7".
        EXPECT_EQ(mutagenSays(folder / TokyoName, "TRCK"), "7");
    }
    // TagLib 1.13 takes the size of a 2.3 extended header to count its own
    // four bytes, as in 2.4, and reads no frame behind one, before Set Tag
    // as after; mutagen reads them.
    if (f.version == 3 && !f.extendedHeader.empty())
        return;
    // The false turns off the reading of audio properties, as the test needs just the tags.
    TagLib::MPEG::File file((folder / TokyoName).c_str(), false);
    ASSERT_TRUE(file.hasID3v2Tag());
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    // The true asks TagLib for UTF-8, the encoding of the expected strings. Without it the
    // Japanese title would not survive the conversion.
    EXPECT_EQ(tag->title().to8Bit(true), TokyoTitle);
    EXPECT_EQ(tag->artist().to8Bit(true), NewValues.artist);
    EXPECT_EQ(tag->album().to8Bit(true), NewValues.album);
    EXPECT_EQ(tag->year(), 2024u);
    EXPECT_EQ(tag->track(), 7u);
    // TagLib prefers the comment frame with an empty description, so iTunNORM does not get in the
    // way here.
    EXPECT_EQ(tag->comment().to8Bit(true), "new");
    const auto pictures = tag->frameListMap()["APIC"];
    ASSERT_EQ(pictures.size(), 1u);
    const auto* cover = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front());
    // The cast gives null if TagLib could not read the frame as a picture, so the test stops
    // before the pointer is used.
    ASSERT_NE(cover, nullptr);
    // Kept in a variable of its own because the pointer below leads into its data, which has to
    // live until the comparison is done.
    const TagLib::ByteVector coverBytes = cover->picture();
    const auto* coverData = reinterpret_cast<const std::byte*>(coverBytes.data());
    EXPECT_EQ(Bytes(coverData, coverData + coverBytes.size()), picture);
    // Two are left of the two at the start: "old comment" was replaced. Three would mean that the
    // new one was added beside it.
    EXPECT_EQ(tag->frameListMap()["COMM"].size(), 2u) << "iTunNORM stays beside ours";
    EXPECT_EQ(tag->frameListMap()["TIT2"].size(), 1u);
#endif
}

// Both versions come with and without padding, followed by the forms that change the layout: an
// extended header with a CRC, one of 2.4, and unsynchronisation. GoogleTest takes letters, digits
// and underscores in a test name, hence the spelling of the first field.
INSTANTIATE_TEST_SUITE_P(Tags, Id3v2InStep, testing::Values(
    Fixture{"v23_padded", 3, 1024},
    Fixture{"v24_padded", 4, 1024},
    Fixture{"v23_without_padding", 3, 0},
    Fixture{"v24_without_padding", 4, 0},
    Fixture{"v23_crc", 3, 512, v23ExtendedHeaderWithCrc()},
    Fixture{"v24_extended_header", 4, 512, v24ExtendedHeader()},
    Fixture{"v23_unsynchronised", 3, 512, {}, true}),
    [](const testing::TestParamInfo<Fixture>& info) { return std::string(info.param.what); });

#ifdef KELBRIN_HAVE_TAGLIB

// The fixture's extended header claims no padding and a CRC of zero, though 512 bytes of padding
// follow the frames. After the update both numbers are checked against the bytes actually written.
TEST(Id3v2InStep, CrcAndPaddingSizeOfTheExtendedHeaderAreMadeTrue)
{
    TempFolder folder;
    const Fixture f{"crc", 3, 512, v23ExtendedHeaderWithCrc()};
    folder.write("01 a.mp3", taggedFile(f, jpegBytes(100)));
    ASSERT_TRUE(UpdateTag(folder / "01 a.mp3", NewValues).succeeded());
    const Bytes after = folder.read("01 a.mp3");
    const std::size_t tagSize = tagSizeOf(after);
    // The frames start here: 10 bytes of tag header and 14 of extended header make offset 24.
    constexpr std::size_t ExtendedEnd = id3v2::HeaderSize + 14;
    // Reads four bytes with the highest first and all eight bits in use: 00 00 02 00 gives 512.
    const auto number = [&](std::size_t offset) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | std::to_integer<std::uint32_t>(after[offset + i]);
        return value;
    };
    // Frames end where the padding (zeros) begins, which the header now says.
    std::size_t framesEnd = tagSize;
    // Walks back over the zeros at the end and stops at the extended header at the latest, even if
    // the tag were all zeros.
    while (framesEnd > ExtendedEnd && after[framesEnd - 1] == std::byte{0})
        --framesEnd;
    // The padding size stands behind four bytes of size and two of flags, so at offset 6 of the
    // extended header. The CRC follows at 10.
    const std::uint32_t padding = number(id3v2::HeaderSize + 6);
    // The zeros counted may be one more than the padding, because the last frame can itself end in
    // a zero byte.
    EXPECT_LE(tagSize - framesEnd, padding + 1);
    EXPECT_GE(tagSize - framesEnd, padding);
    // The CRC as zlib computes it, over the frames alone.
    const fs::path frames = folder / "frames.bin";
    // The frames' end comes from the header's padding size and not from the scan above, so a zero
    // that closes the last frame is part of the CRC.
    const std::size_t end = tagSize - padding;
    // The stream is a temporary and closes at the end of this statement. The file is therefore
    // complete before Python opens it.
    std::ofstream(frames, std::ios::binary)
        .write(reinterpret_cast<const char*>(after.data() + ExtendedEnd), static_cast<std::streamsize>(end - ExtendedEnd));
    // The stored CRC goes into the script as a decimal number, and the script exits with 0 if zlib
    // finds the same one.
    const std::string command = "/usr/bin/python3 -c \"import sys, zlib; sys.exit(0 if zlib.crc32(open(sys.argv[1], 'rb').read()) == "
                              + std::to_string(number(id3v2::HeaderSize + 10)) + " else 1)\" '" + frames.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(Id3v2InStep, EmptyFieldRemovesItsFramePreviousKeepsIt)
{
    TempFolder folder;
    // A 2.3 tag with title, artist, year and album. The inputs set just the album, so the other
    // three show what happens to fields left empty.
    const Bytes before = concat({id3v2TagOf({3,
                                             {{"TIT2", latin1Text("Old Title")},
                                              {"TPE1", latin1Text("Old Artist")},
                                              {"TYER", latin1Text("1999")},
                                              {"TALB", latin1Text("Old Album")}},
                                             256}),
                                 standardStream(AudioSize)});
    // Both files start from the same bytes, so any difference afterwards comes from the inputs
    // alone.
    folder.write("a.mp3", before);
    folder.write("b.mp3", before);
    // Without Previous an empty field is empty in both tags.
    ASSERT_TRUE(UpdateTag(folder / "a.mp3", TagInputs{.album = "New"}).succeeded());
    // With Previous and NoName an empty field keeps what the tag holds.
    ASSERT_TRUE(UpdateTag(folder / "b.mp3", TagInputs{.album = "New", .previous = true, .noName = true}).succeeded());

    TagLib::MPEG::File a((folder / "a.mp3").c_str(), false);
    EXPECT_TRUE(a.ID3v2Tag()->frameListMap()["TPE1"].isEmpty());
    // TagLib presents the TYER frame of a 2.3 tag as TDRC, so this is the place to look for the
    // year. The year read from b.mp3 below shows that it is found when it is there.
    EXPECT_TRUE(a.ID3v2Tag()->frameListMap()["TDRC"].isEmpty());
    EXPECT_EQ(a.ID3v2Tag()->title().to8Bit(true), "");
    EXPECT_EQ(a.ID3v2Tag()->album().to8Bit(true), "New");
    TagLib::MPEG::File b((folder / "b.mp3").c_str(), false);
    EXPECT_EQ(b.ID3v2Tag()->artist().to8Bit(true), "Old Artist");
    EXPECT_EQ(b.ID3v2Tag()->title().to8Bit(true), "Old Title");
    EXPECT_EQ(b.ID3v2Tag()->year(), 1999u);
    EXPECT_EQ(b.ID3v2Tag()->album().to8Bit(true), "New");
}

// Starts from a stream with just an ID3v1 record. The new tag goes in front of the audio, and the
// record at the end is replaced, not doubled: between tag and last 128 bytes lies the bare stream.
TEST(Id3v2InStep, AddId3v2GivesAFileWithoutOneANewTagInFront)
{
    TempFolder folder;
    const Bytes audio = concat({standardStream(AudioSize), tagRecord()});
    folder.write("03 Song.mp3", audio);
    // A copy, as the shared values are constant and other tests expect no new tag from them.
    TagInputs inputs = NewValues;
    inputs.addId3v2 = true;
    ASSERT_TRUE(UpdateTag(folder / "03 Song.mp3", inputs).succeeded());
    const Bytes after = folder.read("03 Song.mp3");
    const std::size_t tagSize = tagSizeOf(after);
    // A size of 0 means that no tag was found, and the checks below would then look at audio
    // bytes.
    ASSERT_GT(tagSize, 0u);
    // A new tag is version 2.4, whereas an existing one keeps its version.
    EXPECT_EQ(after[id3v2::MajorVersionOffset], std::byte{4});
    EXPECT_EQ(Bytes(after.begin() + static_cast<std::ptrdiff_t>(tagSize), after.end() - 128), standardStream(AudioSize));
    TagLib::MPEG::File file((folder / "03 Song.mp3").c_str(), false);
    EXPECT_EQ(file.ID3v2Tag()->title().to8Bit(true), "Song");
    EXPECT_EQ(file.ID3v2Tag()->album().to8Bit(true), NewValues.album);
    EXPECT_EQ(file.ID3v2Tag()->track(), 3u);
}

// A title of another length moves every frame behind it: with a large
// picture there, the change is written as a new copy of the file, and the
// dry run says so.
TEST(Id3v2InStep, AChangeThatMovesALargePictureWritesTheFileAnew)
{
    TempFolder folder;
    // 17 MiB, or 17,825,792 bytes, which all have to move when the title in front changes length.
    const Bytes picture = jpegBytes(17 << 20);
    const Bytes tag = id3v2TagOf({4, {{"TIT2", latin1Text("Old Title")}, {"APIC", pictureData(picture)}}, 1024});
    folder.write("01 a.mp3", concat({tag, standardStream(AudioSize)}));
    const TagInputs inputs{.artist = "Artist"};
    // The plan is asked for before the update, while the file still has its old tag; afterwards it
    // would describe another change.
    EXPECT_TRUE(planTag(folder / "01 a.mp3", inputs).rewritesFile);
    ASSERT_TRUE(UpdateTag(folder / "01 a.mp3", inputs).succeeded());
    const Bytes after = folder.read("01 a.mp3");
    const std::size_t tagSize = tagSizeOf(after);
    // The file is written anew, yet the tag keeps its size. The 1024 bytes of padding take up the
    // difference: the title shrinks from "Old Title" to "a", and an artist frame is added.
    EXPECT_EQ(tagSize, tag.size());
    EXPECT_EQ(Bytes(after.begin() + static_cast<std::ptrdiff_t>(tagSize), after.end() - 128), standardStream(AudioSize));
    TagLib::MPEG::File file((folder / "01 a.mp3").c_str(), false);
    EXPECT_EQ(file.ID3v2Tag()->title().to8Bit(true), "a");
    EXPECT_EQ(file.ID3v2Tag()->artist().to8Bit(true), "Artist");
    const auto pictures = file.ID3v2Tag()->frameListMap()["APIC"];
    ASSERT_EQ(pictures.size(), 1u);
    const TagLib::ByteVector coverBytes = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(pictures.front())->picture();
    EXPECT_TRUE(std::equal(picture.begin(), picture.end(), reinterpret_cast<const std::byte*>(coverBytes.data())));
    EXPECT_EQ(coverBytes.size(), picture.size());
}

#endif

// A 2.2 tag does not make the update fail: the ID3v1 record is written, the tag stays byte for
// byte, and the status line tells the user which file has a tag that was not updated.
TEST(Id3v2InStep, Version22TagIsLeftAsItIsAndSaysSo)
{
    // A 2.2 tag: three-letter frame names, six-byte frame headers.
    const Bytes frame = concat({bytesOf("TT2"), Bytes{std::byte{0}, std::byte{0}, std::byte{6}}, latin1Text("Title")});
    // The size is stored with seven bits to a byte, so one byte is enough up to 127. The frame has
    // 3 + 3 + 6 = 12 bytes, and with 100 of padding the value is 112. A longer title or more
    // padding would need the byte in front too.
    Bytes tag = concat({bytesOf("ID3"), Bytes{std::byte{2}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0},
                                              std::byte{0}, std::byte(static_cast<unsigned char>(frame.size() + 100))},
                        frame, Bytes(100, std::byte{0})});
    TempFolder folder;
    folder.write("01 Old.mp3", concat({tag, standardStream(AudioSize)}));
    const FileOutcome outcome = UpdateTag(folder / "01 Old.mp3", NewValues);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.statusLine, "ID3v2.2 tag not updated: 01 Old.mp3");
    const Bytes after = folder.read("01 Old.mp3");
    // Everything before the last 128 bytes equals the whole input, so the record was appended and
    // nothing else touched.
    EXPECT_EQ(Bytes(after.begin(), after.end() - 128), concat({tag, standardStream(AudioSize)}));
    EXPECT_EQ(lastBytes(after, 128), recordWithoutId3v2("01 Old.mp3", NewValues));
}

// --- only audio files are tagged -------------------------------------------

namespace {

// A file and the verdict on it. For a refused file, holds must match the words in brackets in the
// status line; for a tagged one it is not looked at.
struct AudioCase {
    const char* name;
    Bytes content;
    bool tagged;
    const char* holds = "";   // what the refusal says the file holds
};

void PrintTo(const AudioCase& c, std::ostream* out) { *out << c.name; }

// A small wave file whose format tag is 1, plain PCM, with two channels; the other 12 bytes of the
// format are filler. The RIFF size is 4 + 24 + 108 = 136 and fits in the one byte written for it.
// With much more data it would not.
Bytes pcmWave()
{
    Bytes fmt = concat({bytesOf("fmt "), Bytes{std::byte{16}, std::byte{0}, std::byte{0}, std::byte{0},
                                              std::byte{1}, std::byte{0}, std::byte{2}, std::byte{0}},
                        Bytes(12, std::byte{1})});
    Bytes data = concat({bytesOf("data"), Bytes{std::byte{100}, std::byte{0}, std::byte{0}, std::byte{0}}, Bytes(100, std::byte{0x40})});
    return concat({bytesOf("RIFF"), Bytes{std::byte(static_cast<unsigned char>(4 + fmt.size() + data.size())), std::byte{0}, std::byte{0}, std::byte{0}},
                   bytesOf("WAVE"), fmt, data});
}

// Frames of MPEG-1 Layer III at 128 kbit/s, 44.1 kHz: 417 bytes each.
Bytes framesAfterJunk()
{
    // Three frames in a row make 1251 bytes. Each comes from a stream of its own, cut to the
    // length of one frame, so a header follows directly on the frame before it.
    Bytes frames;
    for (int i = 0; i < 3; ++i) {
        Bytes frame = standardStream(417);
        frames.insert(frames.end(), frame.begin(), frame.end());
    }
    return concat({bytesOf("junk before the first frame"), frames});
}

// Bytes that hold no two frame headers in a row, made the same on every run.
Bytes randomBytes(std::size_t size)
{
    // The seed is fixed, and the standard defines the numbers this generator gives, so the bytes
    // are the same on every system.
    std::mt19937 generator(27);
    Bytes bytes(size);
    for (std::byte& b : bytes)
        b = std::byte(static_cast<unsigned char>(generator()));
    return bytes;
}

}  // namespace

class OnlyAudioTagged : public testing::TestWithParam<AudioCase> {};

// Puts one file through the update. A tagged case just has to succeed; a refused one must name its
// content in the status line and keep every byte.
TEST_P(OnlyAudioTagged, OthersAreRefusedAndUnchanged)
{
    const AudioCase& c = GetParam();
    TempFolder folder;
    folder.write(c.name, c.content);
    const FileOutcome outcome = UpdateTag(folder / c.name, TagInputs{.artist = "A"});
    if (c.tagged) {
        EXPECT_TRUE(outcome.succeeded()) << outcome.statusLine;
        return;
    }
    EXPECT_EQ(outcome.kind, FileOutcome::Kind::Refused);
    EXPECT_EQ(outcome.statusLine, "Not an MP3 file: " + std::string(c.name) + " (" + c.holds + ")");
    EXPECT_EQ(folder.read(c.name), c.content);
}

// The content decides, not the extension: "wrapped.wav" holds an MPEG stream and is tagged,
// "empty.mp3" is refused. An old ID3v1 record is enough to accept a file without any frame, while
// an ID3v2 tag alone is not. Random bytes behind such a tag do not count as audio, but real frames
// are found after junk and after a second tag.
INSTANTIATE_TEST_SUITE_P(Files, OnlyAudioTagged, testing::Values(
    AudioCase{"cover.jpg", jpegBytes(20'000), false, "a JPEG picture"},
    AudioCase{"Live.m3u", bytesOf("01 Intro.mp3\r\n02 Wildfire.mp3\r\n"), false, "text"},
    AudioCase{"readme.txt", bytesOf("Tagged by hand.\n"), false, "text"},
    AudioCase{"pcm.wav", pcmWave(), false, "a PCM wave file"},
    AudioCase{"empty.mp3", Bytes{}, false, "an empty file"},
    AudioCase{"junk_first.mp3", framesAfterJunk(), true},
    AudioCase{"damaged.mp3", concat({standardStream(417), Bytes(3'000, std::byte{0x55})}), true},
    AudioCase{"tagged_before.mp3", concat({bytesOf("no frame here"), tagRecord()}), true},
    AudioCase{"wrapped.wav", riff({formatChunk(), chunk("data", standardStream(AudioSize))}), true},
    AudioCase{"tag_and_frames.mp3", concat({id3v2Tag(200), framesAfterJunk()}), true},
    AudioCase{"two_tags_and_frames.mp3", concat({id3v2Tag(200), id3v2Tag(300), standardStream(AudioSize)}), true},
    AudioCase{"tag_only.mp3", id3v2Tag(200), false, "an ID3v2 tag without audio"},
    AudioCase{"tag_and_random_bytes.mp3", concat({id3v2Tag(200), randomBytes(200'000)}), false, "an ID3v2 tag without audio"}),
    [](const testing::TestParamInfo<AudioCase>& info) {
        std::string name = info.param.name;
        // GoogleTest does not accept a dot in a test name, so "cover.jpg" becomes "cover_jpg".
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// --- a kill in the middle of an in-place write ------------------------------

#if defined(KELBRIN_HAVE_TAGLIB) && !defined(_WIN32)

namespace {

// How many writes may still pass before the process ends. It is set in the child, whose memory is
// separate, so the test's own process keeps its value.
int writesUntilKill = 0;

// Counts writes alone: the decrement stands behind the test for the call, so other calls leave the
// number as it is. With 0 the first write ends the process, with 2 the third. _exit runs no
// destructors and flushes nothing, much like a kill, so no clean-up code of the update gets a
// chance.
faults::Effect killAtWrite(faults::Call call)
{
    if (call == faults::Call::Write && writesUntilKill-- == 0)
        ::_exit(0);
    return faults::Effect::None;
}

}  // namespace

// A whole run first shows what the finished file looks like. Then a child process per round is
// ended at a later write each time, the folder is recovered, and the file must equal either the
// old or the finished one. Anything in between would be a torn tag.
TEST(Id3v2InStep, KilledInTheMiddleOfAnInPlaceWriteLeavesTheOldTagOrTheNew)
{
    const Fixture f{"padded", 3, 1024};
    const Bytes before = taggedFile(f, jpegBytes(PictureSize));
    Bytes expected;
    {
        TempFolder folder;
        folder.write("01 a.mp3", before);
        ASSERT_TRUE(UpdateTag(folder / "01 a.mp3", NewValues).succeeded());
        expected = folder.read("01 a.mp3");
        // The old file has no ID3v1 record, so an update in place adds exactly those 128 bytes.
        // Any other size would mean that the tag grew and that this test exercised a different way
        // of writing.
        ASSERT_EQ(expected.size(), before.size() + 128) << "the tag must be written in place";
    }
    int sawOld = 0, sawNew = 0;
    // The record, the tag's piece, the ID3v1 record, and a run that ends.
    for (int writes = 0; writes < 4; ++writes) {
        TempFolder folder;
        folder.write("01 a.mp3", before);
        // Empties the output buffers before the fork, so the child does not inherit a copy of text
        // still waiting to be written.
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            writesUntilKill = writes;
            // Set after the fork, so the hook works in the child and cannot end the test itself
            // during recovery.
            faults::hook = &killAtWrite;
            UpdateTag(folder / "01 a.mp3", NewValues);
            ::_exit(0);
        }
        ::waitpid(child, nullptr, 0);
        // Recovery runs in the parent once the child is gone, as a later start of the program
        // would find the folder.
        recoverFolder(folder.path());
        const Bytes after = folder.read("01 a.mp3");
        EXPECT_TRUE(after == before || after == expected) << "killed at write " << writes;
        sawOld += after == before;
        sawNew += after == expected;
        // Recovery must also clear away what it worked from: the song has to be the folder's
        // single entry.
        for (const auto& entry : fs::directory_iterator(folder.path()))
            EXPECT_EQ(entry.path().filename(), "01 a.mp3") << "killed at write " << writes;
    }
    // Both results must have occurred. If every round gave the same one, the kills would not have
    // reached both sides of the point where the update takes hold.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

#endif
