// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Cut and Join MP3 outputs keep File 1's tags: each carries File 1's ID3v2
// tag, every frame and the picture included, and its ID3v1 tag where it has
// one; a join leaves File 2's tags out. The tags are read by mutagen and the
// audio by ffmpeg, not by our own parsers.
#ifndef _WIN32
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "decoded.h"
#include "editor_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t Id3v1Size = 128;

// Runs a Python script with mutagen; its standard output goes to `out`.
bool runPython(const fs::path& folder, const std::string& script, const std::string& arguments, const fs::path& out)
{
    const fs::path file = folder / "script.py";
    std::ofstream(file) << script;
    return runShell("/usr/bin/python3 " + shellQuoted(file) + " " + arguments + " > " + shellQuoted(out) + " 2>&1");
}

// Tags a song as a ripper would: title, artist, a cover (a real PNG, which
// ffmpeg reads too), replay gain; and an ID3v1 tag when asked.
bool tagSong(const fs::path& file, const std::string& title, bool withId3v1)
{
    const std::string script = R"(import sys, struct, zlib
from mutagen.id3 import ID3, TIT2, TPE1, APIC, TXXX
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\0' + bytes((x * 7 + y * 3) % 256 for x in range(120)) for y in range(40))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 40, 40, 8, 2, 0, 0, 0))
       + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
t = ID3()
t.add(TIT2(encoding=3, text=sys.argv[2]))
t.add(TPE1(encoding=3, text='Aurora Fields'))
t.add(APIC(encoding=0, mime='image/png', type=3, desc='', data=png))
t.add(TXXX(encoding=3, desc='replaygain_track_gain', text='-6.20 dB'))
t.save(sys.argv[1], v1=int(sys.argv[3]))
)";
    return runPython(file.parent_path(), script, shellQuoted(file) + " '" + title + "' " + (withId3v1 ? "2" : "0"),
                     file.string() + ".out");
}

// What mutagen reads of a file's ID3v2 tag: title, artist, the picture's
// size and the replay gain, one a line.
std::string readTags(const fs::path& file)
{
    const std::string script = R"(import sys, mutagen.id3
t = mutagen.id3.ID3(sys.argv[1], load_v1=False)
pics = t.getall('APIC')
gain = t.getall('TXXX:replaygain_track_gain')
print(t['TIT2'].text[0] if 'TIT2' in t else '-')
print(t['TPE1'].text[0] if 'TPE1' in t else '-')
print(len(pics[0].data) if pics else 0)
print(gain[0].text[0] if gain else '-')
)";
    const fs::path out = file.string() + ".tags";
    if (!runPython(file.parent_path(), script, shellQuoted(file), out))
        return "mutagen could not read the tag";
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes lastBytes(const Bytes& bytes, std::size_t count)
{
    return bytes.size() < count ? Bytes() : slice(bytes, bytes.size() - count);
}

bool holds(const Bytes& bytes, const std::string& text)
{
    const auto* begin = reinterpret_cast<const char*>(bytes.data());
    return std::string_view(begin, bytes.size()).find(text) != std::string_view::npos;
}

struct Case {
    const char* name;
    bool join;
    EditStyle style;
    bool firstHasId3v1;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

constexpr EditStyle Gapless{.gapless = true, .plainMp3 = false};
constexpr EditStyle BytesToMp3{.gapless = false, .plainMp3 = true};

constexpr Case Cases[] = {
    {"GaplessCut", false, Gapless, true},
    {"GaplessCutWithoutId3v1", false, Gapless, false},
    {"ByteCutToMp3", false, BytesToMp3, true},
    {"GaplessJoin", true, Gapless, true},
    {"GaplessJoinWithoutId3v1", true, Gapless, false},
    {"ByteJoinToMp3", true, BytesToMp3, true},
};

class OutputTags : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (!haveSongTools() || !runShell("/usr/bin/python3 -c 'import mutagen' 2>/dev/null"))
            GTEST_SKIP() << "sox and lame make the songs, mutagen tags and reads them, ffmpeg decodes";
        // The standard stream: constant 128 kbit/s, 44.1 kHz, stereo.
        ASSERT_TRUE(makeSong(folder / "a.mp3", 3.1, "-b 128"));
        ASSERT_TRUE(makeSong(folder / "b.mp3", 2.2, "-b 128"));
        ASSERT_TRUE(tagSong(folder / "a.mp3", "Intro", GetParam().firstHasId3v1));
        ASSERT_TRUE(tagSong(folder / "b.mp3", "Outro", true));
    }

    TempFolder folder;
    CopyBuffer buffer = makeCopyBuffer();
};

}  // namespace

TEST_P(OutputTags, EveryMp3OutputCarriesFile1sTags)
{
    const Case& c = GetParam();
    const Bytes first = folder.read("a.mp3");
    const std::string tagsOfFirst = readTags(folder / "a.mp3");
    ASSERT_TRUE(tagsOfFirst.starts_with("Intro\nAurora Fields\n")) << tagsOfFirst;
    FilePair pair;
    std::vector<std::string> outputs;
    if (c.join) {
        ASSERT_TRUE(pair.load(folder.path(), "a.mp3", "b.mp3").loaded);
        const EditOutcome joined = runJoin(pair, "ab", false, buffer, nullptr, EditReach::Write, c.style);
        ASSERT_TRUE(joined.succeeded()) << joined.error;
        outputs = {"ab.mp3"};
    } else {
        ASSERT_TRUE(pair.load(folder.path(), "a.mp3", {}).loaded);
        const EditOutcome cut = runCut(pair, "part", "0:01,300", buffer, nullptr, EditReach::Write, c.style);
        ASSERT_TRUE(cut.succeeded()) << cut.error;
        outputs = {"part1.mp3", "part2.mp3"};
    }
    pair.close();

    for (const std::string& name : outputs) {
        SCOPED_TRACE(name);
        const Bytes output = folder.read(name);
        EXPECT_EQ(readTags(folder / name), tagsOfFirst);
        const Bytes id3v1 = lastBytes(output, Id3v1Size);
        if (c.firstHasId3v1)
            EXPECT_TRUE(id3v1 == lastBytes(first, Id3v1Size)) << "File 1's ID3v1 tag is not the output's last";
        else
            EXPECT_FALSE(holds(id3v1, "TAG")) << "an ID3v1 tag that File 1 did not have";
        EXPECT_FALSE(holds(output, "Outro")) << "File 2's tag is in the output";
        // The editor finds the stream behind the tag again.
        FilePair again;
        EXPECT_TRUE(again.load(folder.path(), name, {}).loaded);
    }
    // A gapless output decodes, behind its tag, to the samples it was made of.
    if (c.style.gapless) {
        const Decoded song = decode(folder / "a.mp3");
        ASSERT_TRUE(song.ran && song.errors.empty()) << song.errors;
        Bytes played;
        for (const std::string& name : outputs) {
            const Decoded part = decode(folder / name);
            EXPECT_EQ(part.errors, "") << name;
            played = concat({played, part.pcm});
        }
        if (c.join) {
            EXPECT_TRUE(slice(played, 0, song.pcm.size()) == song.pcm) << "the join does not start with File 1";
        } else {
            EXPECT_TRUE(played == song.pcm) << "the parts do not play the song";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tagged, OutputTags, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The two parts of a gapless cut of a tagged song join back into the song,
// its tags included.
TEST(OutputTagsRoundTrip, PartsOfATaggedSongJoinBackIntoIt)
{
    if (!haveSongTools() || !runShell("/usr/bin/python3 -c 'import mutagen' 2>/dev/null"))
        GTEST_SKIP() << "sox and lame make the songs, mutagen tags and reads them, ffmpeg decodes";
    TempFolder folder;
    ASSERT_TRUE(makeSong(folder / "a.mp3", 3.1, "-V 2"));
    ASSERT_TRUE(tagSong(folder / "a.mp3", "Intro", true));
    CopyBuffer buffer = makeCopyBuffer();
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "a.mp3", {}).loaded);
    ASSERT_TRUE(runCut(pair, "part", "0:02,017", buffer, nullptr, EditReach::Write, Gapless).succeeded());
    pair.close();
    ASSERT_TRUE(pair.load(folder.path(), "part1.mp3", "part2.mp3").loaded);
    ASSERT_TRUE(runJoin(pair, "whole", false, buffer, nullptr, EditReach::Write, Gapless).succeeded());
    pair.close();
    EXPECT_EQ(readTags(folder / "whole.mp3"), readTags(folder / "a.mp3"));
    const Decoded song = decode(folder / "a.mp3");
    const Decoded whole = decode(folder / "whole.mp3");
    EXPECT_EQ(whole.errors, "");
    EXPECT_TRUE(whole.pcm == song.pcm) << "the join of the parts differs from the song";
}

#endif
