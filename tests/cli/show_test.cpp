// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelbrin-cli show prints what the ID3v2 frames hold, whichever way a tagger
// stored them: versions 2.3 and 2.4, every text encoding, unsynchronised
// tags, extended headers of either version. Tags come from mutagen, whose
// own reading of them is the expectation, and from bytes built here.
#include "clirunner.h"
#include "id3v2builder.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace kelbrin::test {
namespace {

namespace fs = std::filesystem;

// At the 128 kbit/s of a standard stream, 16000 bytes are one second of audio.
constexpr std::size_t AudioSize = 16000;


// The expected values, filled either from mutagen's reading or from the texts a test put into its
// frames. An empty member stands for a field the tag lacks.
struct Fields {
    std::string title, artist, album, year, comment, track;
};

// The ID3v2 block of show's text output, as the lines it prints.
std::string shownLines(const Fields& fields)
{
    std::string lines;
    // Eight spaces are added and the result cut to nine columns, so that values line up whatever
    // the length of the label: "year" and "comment" both take nine characters, and each value
    // starts at column 13, counted from 0. An empty value adds no line at all, so show must leave
    // that field out too.
    const auto line = [&lines](const char* name, const std::string& value) {
        if (!value.empty())
            lines += "    " + (std::string(name) + "        ").substr(0, 9) + value + "\n";
    };
    // The texts are compared whole, so this order is part of what the tests demand of show.
    line("title", fields.title);
    line("artist", fields.artist);
    line("album", fields.album);
    line("year", fields.year);
    line("comment", fields.comment);
    line("track", fields.track);
    return lines;
}

// What show prints for `file` below the heading of its ID3v2 tag.
std::string shownId3v2(const fs::path& folder, const std::string& file, const std::string& version)
{
    const CliRun run = runCli({"show", file}, folder);
    // A failure comes back as text in parentheses, which cannot equal the indented lines expected.
    // The comparison then fails and prints the reason with it.
    if (run.exitCode != 0)
        return "(exit " + std::to_string(run.exitCode) + ") " + run.err;
    // The line break belongs to the heading, so only a line that ends right after the version
    // matches.
    const std::string heading = "  ID3v" + version + "\n";
    const auto start = run.out.find(heading);
    if (start == std::string::npos)
        return "(no " + heading + ") " + run.out;
    // Its fields are the lines indented further than the heading.
    std::istringstream lines(run.out.substr(start + heading.size()));
    std::string fields;
    // rfind with position 0 is a test for a prefix. The first line with fewer than four leading
    // spaces ends the block, so whatever show prints after this tag stays out of the comparison.
    // getline drops the line breaks, which are put back here.
    for (std::string line; std::getline(lines, line) && line.rfind("    ", 0) == 0;)
        fields += line + "\n";
    return fields;
}

// --- Tags that mutagen writes -------------------------------------------

struct MutagenCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    std::string name;
    int version;          // what mutagen saves
    int encoding;         // of every text frame; mutagen stores 2.3 Unicode as UTF-16
    int extendedHeader;   // bytes put in behind the header afterwards: 0, 6 or 10 (2.3), 6 or 12 (2.4)
};

// Writes the tag, puts an extended header in where asked, then reads the
// file back with mutagen and prints the fields, one "key=value" line each.
constexpr std::string_view MutagenScript = R"(import sys, struct
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TYER, TDRC, COMM, TRCK
path, version, encoding, extended = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
unicode = encoding != 0
title = 'Caf\u00e9 \u03a9 \u6771\u4eac \U0001F3B5' if unicode else 'Caf\u00e9 \u00ff\u00e0'
t = ID3()
t.add(TIT2(encoding=encoding, text=[title, 'second value']))
t.add(TPE1(encoding=encoding, text=['Aurora \u00c5sa' if unicode else 'Aurora']))
t.add(TALB(encoding=encoding, text=['Live \u2013 Oslo' if unicode else 'Live']))
t.add((TYER if version == 3 else TDRC)(encoding=encoding, text=['2001']))
t.add(COMM(encoding=encoding, lang='eng', desc='iTunNORM', text=[' 0000021C 00000213']))
t.add(COMM(encoding=encoding, lang='eng', desc='', text=['ripped \u00e0 la main']))
t.add(TRCK(encoding=encoding, text=['3/12']))
t.save(path, v2_version=version, padding=lambda info: 64)
if extended:
    data = bytearray(open(path, 'rb').read())
    synchsafe = lambda b: (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]
    size = synchsafe(data[6:10])
    body = data[10:10 + size]
    end = 0
    while end + 10 <= len(body) and body[end] != 0:
        frame = body[end + 4:end + 8]
        end += 10 + (struct.unpack('>I', frame)[0] if version == 3 else synchsafe(frame))
    padding = len(body) - end
    if version == 3:
        header = struct.pack('>IHI', extended, 0x8000 if extended == 10 else 0, padding)
        header += b'\x12\x34\x56\x78' if extended == 10 else b''
    else:
        header = bytes([0, 0, 0, extended, 1, 0x20 if extended == 12 else 0])
        header += b'\x05\x01\x02\x03\x04\x05' if extended == 12 else b''
    body = header + body
    n = len(body)
    data[5] |= 0x40
    data[6:10] = bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
    data[10:10 + size] = body
    open(path, 'wb').write(data)
t = ID3(path)
first = lambda key: str(t.getall(key)[0].text[0]) if t.getall(key) else ''
comments = [c for c in t.getall('COMM') if c.desc == '']
print('version=' + '.'.join(str(v) for v in t.version[:2]))
for name, key in [('title', 'TIT2'), ('artist', 'TPE1'), ('album', 'TALB'), ('year', 'TDRC'), ('track', 'TRCK')]:
    print(name + '=' + first(key))
print('comment=' + (str(comments[0].text[0]) if comments else ''))
)";

// Mutagen's reading, or the reason there is none.
std::optional<std::pair<std::string, Fields>> writeWithMutagen(const fs::path& file, const MutagenCase& c, std::string& error)
{
    const fs::path script = file.parent_path() / "write.py";
    // The stream is a temporary that closes at the end of this statement, so the whole script is
    // on disk before Python starts.
    std::ofstream(script) << MutagenScript;
    const fs::path out = file.parent_path() / "mutagen.out";
    // The order of the arguments must match sys.argv[1] to [4] in the script. The quotes keep a
    // name with a space, such as "01 Intro.mp3", one argument. Standard error goes into the same
    // file, so that a Python traceback can be handed back as the error.
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' "
                              + std::to_string(c.version) + " " + std::to_string(c.encoding) + " "
                              + std::to_string(c.extendedHeader) + " > '" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0) {
        error = readText(out);
        return std::nullopt;
    }
    std::istringstream lines(readText(out));
    std::string version;
    Fields fields;
    for (std::string line; std::getline(lines, line);) {
        // Only the first "=" splits the line, so a value may hold others. Without one, find gives
        // npos and npos + 1 wraps to 0: key and value are both the whole line, which matches none
        // of the names below unless it is just such a name.
        const auto equals = line.find('=');
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        // A key that the script prints but this chain does not name is dropped, so a new field
        // needs a line in both. The year arrives from TDRC for version 2.3 too, as mutagen turns
        // TYER into it on loading.
        if (key == "version") version = value;
        else if (key == "title") fields.title = value;
        else if (key == "artist") fields.artist = value;
        else if (key == "album") fields.album = value;
        else if (key == "year") fields.year = value;
        else if (key == "comment") fields.comment = value;
        else if (key == "track") fields.track = value;
    }
    return std::pair{version, fields};
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MutagenCase. Failures then show the case's name rather than a dump of its bytes.
void PrintTo(const MutagenCase& c, std::ostream* out) { *out << c.name; }

class ShowReadsMutagenTags : public testing::TestWithParam<MutagenCase> {};

// The same file goes through two readers: the script writes it and reports mutagen's reading, then
// show reads it, and the two must agree line for line.
TEST_P(ShowReadsMutagenTags, AsMutagenReadsThem)
{
    if (!haveMutagen())
        GTEST_SKIP() << "mutagen is needed to write and read the tags";
    TempFolder folder;
    const fs::path file = folder.path() / "01 Intro.mp3";
    // The stream comes first, as the script saves its tag into an existing file.
    writeFile(file, standardStream(AudioSize));
    std::string error;
    const auto expected = writeWithMutagen(file, GetParam(), error);
    ASSERT_TRUE(expected) << error;
    const auto& [version, fields] = *expected;
    // Makes sure the tag was saved in the version asked for, since that version also picks the
    // heading looked for in show's output.
    ASSERT_EQ(version, "2." + std::to_string(GetParam().version));
    // The values written must have come back, or mutagen's reading proves nothing.
    ASSERT_EQ(fields.track, "3/12");
    ASSERT_EQ(fields.year, "2001");
    // The script writes a second title and, ahead of the plain comment, one described as iTunNORM,
    // but reports only the first title and the comment without a description. Show passes only if
    // it chooses the same ones.
    EXPECT_EQ(shownId3v2(folder.path(), "01 Intro.mp3", version), shownLines(fields));
}

// Encodings 2 and 3 appear with version 2.4 only, as 2.3 does not define them. The extended header
// sizes also follow the version: 2.3 leaves the size field out of the count, so 6 and 10 put in 10
// and 14 bytes, while 2.4 counts it, so 6 and 12 put in just that many.
INSTANTIATE_TEST_SUITE_P(
    Tags, ShowReadsMutagenTags,
    testing::Values(MutagenCase{"v23_latin1", 3, 0, 0}, MutagenCase{"v23_latin1_extended6", 3, 0, 6},
                    MutagenCase{"v23_utf16", 3, 1, 0}, MutagenCase{"v23_utf16_extended6", 3, 1, 6},
                    MutagenCase{"v23_utf16_extended10", 3, 1, 10}, MutagenCase{"v24_latin1", 4, 0, 0},
                    MutagenCase{"v24_utf16", 4, 1, 0}, MutagenCase{"v24_utf16be", 4, 2, 6},
                    MutagenCase{"v24_utf8", 4, 3, 0}, MutagenCase{"v24_utf8_extended6", 4, 3, 6},
                    MutagenCase{"v24_utf16_extended12", 4, 1, 12}),
    [](const testing::TestParamInfo<MutagenCase>& info) { return info.param.name; });

// --- Tags built byte by byte ---------------------------------------------

enum class Encoding { Latin1, Utf16LittleEndianBom, Utf16BigEndianBom, Utf16BigEndian, Utf8 };

// UTF-8 (as the test writes its texts) taken apart into code points.
std::u32string codePoints(std::string_view utf8)
{
    std::u32string points;
    for (std::size_t i = 0; i < utf8.size();) {
        // A plain char may be signed, and a lead byte such as 0xC3 would then be negative and pass
        // for ASCII below.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone gives the length, and the loop below reads that many bytes
        // unchecked, so the text has to be well-formed UTF-8.
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For "é", 0xC3 gives 3, and the following 0xA9 adds its low six bits: 3 *
        // 64 + 41 = 233, or U+00E9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(c);
        i += length;
    }
    return points;
}

Bytes encoded(Encoding encoding, std::string_view utf8)
{
    Bytes bytes;
    // Writes one 16-bit unit. The casts drop anything above it, so larger code points must be
    // split into surrogates first.
    const auto unit = [&](char32_t u, bool bigEndian) {
        const auto high = std::byte(static_cast<unsigned char>(u >> 8)), low = std::byte(static_cast<unsigned char>(u));
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    };
    switch (encoding) {
    case Encoding::Latin1:
        // Latin-1 holds the code points up to U+00FF under their own numbers. The cast would cut a
        // higher one to its low byte, so Latin-1 cases need texts within that range.
        for (char32_t c : codePoints(utf8))
            bytes.push_back(std::byte(static_cast<unsigned char>(c)));
        return bytes;
    case Encoding::Utf8:
        return bytesOf(utf8);
    // The three UTF-16 forms go on below.
    default:
        break;
    }
    const bool bigEndian = encoding != Encoding::Utf16LittleEndianBom;
    // The byte order mark comes out as FF FE or FE FF, according to the byte order. It is written
    // on every call, so each value of a frame carries its own, even an empty one.
    if (encoding != Encoding::Utf16BigEndian)
        unit(0xFEFF, bigEndian);
    for (char32_t c : codePoints(utf8)) {
        // Code points past U+FFFF take a surrogate pair. For U+1F3B5 the rest is 0xF3B5: its upper
        // ten bits, 0x3C, give D83C and its lower ten, 0x3B5, give DFB5.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10), bigEndian);
            unit(0xDC00 + ((c - 0x10000) & 0x3FF), bigEndian);
        } else {
            unit(c, bigEndian);
        }
    }
    return bytes;
}

// Both forms with a byte order mark share the value 1, so a reader can tell them apart only by the
// mark itself.
std::byte encodingByte(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Latin1: return std::byte{0};
    case Encoding::Utf16BigEndian: return std::byte{2};
    case Encoding::Utf8: return std::byte{3};
    default: return std::byte{1};
    }
}

// The terminator is one code unit wide, hence two zero bytes in UTF-16.
Bytes terminator(Encoding encoding)
{
    return Bytes(encoding == Encoding::Latin1 || encoding == Encoding::Utf8 ? 1 : 2, std::byte{0});
}

// A text frame holding `values`, each but the last terminated.
Bytes textData(Encoding encoding, std::initializer_list<std::string_view> values)
{
    // The encoding is named once for all values. "A" and "B" give 00 41 00 42 in Latin-1, and 01
    // FF FE 41 00 00 00 FF FE 42 00 in little-endian UTF-16 with its mark.
    Bytes data{encodingByte(encoding)};
    bool first = true;
    for (std::string_view value : values) {
        if (!first)
            data = concat({data, terminator(encoding)});
        data = concat({data, encoded(encoding, value)});
        first = false;
    }
    return data;
}

// A comment frame has a three-letter language before the description, and only the description is
// terminated. An empty description still takes its terminator, in little-endian UTF-16 FF FE 00
// 00, or the text would be read as the description.
Bytes commentData(Encoding encoding, std::string_view description, std::string_view text)
{
    return concat({Bytes{encodingByte(encoding)}, bytesOf("eng"), encoded(encoding, description), terminator(encoding),
                   encoded(encoding, text)});
}

struct BuiltCase {
    std::string name;
    // 3 or 4, the second number of "2.3" and "2.4". It also decides whether the year goes into
    // TYER or TDRC.
    unsigned version;
    Encoding encoding;
    // Empty for a tag without an extended header.
    Bytes extendedHeader;
    bool unsynchronised;
};

// Version 2.3: the size leaves out its own four bytes; flags; padding size;
// with the CRC flag, the CRC.
const Bytes V23Extended6 = Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{6}, std::byte{0}, std::byte{0},
                                 std::byte{0}, std::byte{0}, std::byte{0}, std::byte{32}};
// The 10 counts two flag bytes, four of padding size and four of CRC, so the whole is 14 bytes
// long.
const Bytes V23Extended10 = concat({Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{10}, std::byte{0x80},
                                          std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}, std::byte{32}},
                                    bytesOf("\x12\x34\x56\x78")});
// Version 2.4: a sync-safe size that counts itself; one flag byte; the CRC
// flag's data behind its length byte.
const Bytes V24Extended6 = Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{6}, std::byte{1}, std::byte{0}};
// The 12 counts everything: four size bytes, the number of flag bytes, the flags, the length byte
// 5 and the five bytes of CRC.
const Bytes V24Extended12 = concat({Bytes{std::byte{0}, std::byte{0}, std::byte{0}, std::byte{12}, std::byte{1},
                                          std::byte{0x20}, std::byte{5}},
                                    bytesOf("\x01\x02\x03\x04\x05")});

void PrintTo(const BuiltCase& c, std::ostream* out) { *out << c.name; }

class ShowReadsBuiltTags : public testing::TestWithParam<BuiltCase> {};

// The expectation here is the texts themselves, not another program's reading, so this test runs
// without mutagen.
TEST_P(ShowReadsBuiltTags, EveryField)
{
    const BuiltCase& c = GetParam();
    const bool unicode = c.encoding != Encoding::Latin1;
    // 0xFF before 0xE0 and more is what unsynchronisation changes; so is a little-endian BOM.
    const Fields fields{unicode ? "Caf\u00e9 \u03a9 \u6771\u4eac \U0001F3B5" : "Caf\u00e9 \u00ff\u00e0",
                        unicode ? "Aurora \u00c5sa" : "Aurora", "Live", "2001", "ripped \u00e0 la main", "3/12"};
    // The frames hold decoys that must not be shown: a second title value, and an iTunNORM comment
    // placed before the plain one, which a reader taking the first COMM frame would print. The 32
    // agrees with the padding size written in the version 2.3 extended headers.
    const Id3Tag tag{c.version,
                     {{"TIT2", textData(c.encoding, {fields.title, "second value"})},
                      {"TPE1", textData(c.encoding, {fields.artist})},
                      {"TALB", textData(c.encoding, {fields.album})},
                      {c.version == 3 ? "TYER" : "TDRC", textData(c.encoding, {fields.year})},
                      {"COMM", commentData(c.encoding, "iTunNORM", " 0000021C 00000213")},
                      {"COMM", commentData(c.encoding, "", fields.comment)},
                      {"TRCK", textData(c.encoding, {fields.track})}},
                     32,
                     c.extendedHeader,
                     c.unsynchronised};
    TempFolder folder;
    writeFile(folder.path() / "01 Intro.mp3", concat({id3v2TagOf(tag), standardStream(AudioSize)}));
    EXPECT_EQ(shownId3v2(folder.path(), "01 Intro.mp3", "2." + std::to_string(c.version)), shownLines(fields));
}

// Unsynchronisation is tried on version 2.3, once with the 0xFF 0xE0 of the Latin-1 title and once
// with little-endian marks behind an extended header.
INSTANTIATE_TEST_SUITE_P(
    Tags, ShowReadsBuiltTags,
    testing::Values(BuiltCase{"v23_latin1", 3, Encoding::Latin1, {}, false},
                    BuiltCase{"v23_latin1_extended6", 3, Encoding::Latin1, V23Extended6, false},
                    BuiltCase{"v23_latin1_unsynchronised", 3, Encoding::Latin1, {}, true},
                    BuiltCase{"v23_utf16le_extended10", 3, Encoding::Utf16LittleEndianBom, V23Extended10, false},
                    BuiltCase{"v23_utf16le_extended6_unsynchronised", 3, Encoding::Utf16LittleEndianBom, V23Extended6, true},
                    BuiltCase{"v23_utf16be_bom_extended6", 3, Encoding::Utf16BigEndianBom, V23Extended6, false},
                    BuiltCase{"v24_latin1", 4, Encoding::Latin1, {}, false},
                    BuiltCase{"v24_utf16le_extended6", 4, Encoding::Utf16LittleEndianBom, V24Extended6, false},
                    BuiltCase{"v24_utf16be_extended12", 4, Encoding::Utf16BigEndian, V24Extended12, false},
                    BuiltCase{"v24_utf8_extended6", 4, Encoding::Utf8, V24Extended6, false}),
    [](const testing::TestParamInfo<BuiltCase>& info) { return info.param.name; });

// The JSON output holds the same fields, and its other members as before.
TEST(ShowJson, ReadsAVersion23TagWithAnExtendedHeader)
{
    // Each frame names its own encoding, so one tag may mix them. Artist, album and comment have
    // no frame here.
    const Id3Tag tag{3,
                     {{"TIT2", textData(Encoding::Utf16LittleEndianBom, {"Intro \u00c5"})},
                      {"TYER", textData(Encoding::Latin1, {"1999"})},
                      {"TRCK", textData(Encoding::Latin1, {"1"})}},
                     16,
                     V23Extended10,
                     false};
    TempFolder folder;
    writeFile(folder.path() / "01 Intro.mp3", concat({id3v2TagOf(tag), standardStream(AudioSize)}));
    const CliRun run = runCli({"show", "--json", "01 Intro.mp3"}, folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Unlike the text output, JSON keeps the fields that are missing, as empty strings, while a
    // missing ID3v1 tag is null. The comparison covers spacing and the order of members as well.
    EXPECT_EQ(run.out, "[\n  {\"file\": \"01 Intro.mp3\", \"id3v1\": null, \"id3v2\": {\"version\": \"2.3\", "
                       "\"title\": \"Intro \u00c5\", \"artist\": \"\", \"album\": \"\", \"year\": \"1999\", "
                       "\"comment\": \"\", \"track\": \"1\"}}\n]\n");
}

}  // namespace
}  // namespace kelbrin::test
