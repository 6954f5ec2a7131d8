// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelbrin-cli tag changes what it is given and keeps the rest, in both tags;
// what it says it would do, field by field, is what it does. The tags are
// read back with mutagen and by slicing the ID3v1 record's bytes, not by
// our own reader.
#include "clirunner.h"
#include "id3v2builder.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace kelbrin::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t AudioSize = 16000;

// An ID3v1 record as other taggers write it: every field, and a genre.
Bytes id3v1Record(std::string_view title, std::string_view artist, std::string_view year, std::string_view comment)
{
    Bytes record(128, std::byte{' '});
    const auto put = [&record](std::size_t offset, std::string_view text) {
        std::transform(text.begin(), text.end(), record.begin() + static_cast<std::ptrdiff_t>(offset),
                       [](char c) { return std::byte(static_cast<unsigned char>(c)); });
    };
    put(0, "TAG");
    put(3, title);
    put(33, artist);
    put(63, "Live");
    put(93, year);
    put(97, comment);
    record[127] = std::byte{17};  // Rock
    return record;
}

// Frames a ripper writes; the album artist and the track as given.
Bytes id3v2Of(unsigned version, std::string_view title, std::string_view albumArtist, std::string_view track)
{
    return id3v2TagOf({version,
                       {{"TIT2", latin1Text(title)},
                        {"TPE1", latin1Text("Aurora Field")},
                        {"TPE2", latin1Text(albumArtist)},
                        {"TALB", latin1Text("Live")},
                        {version == 3 ? "TYER" : "TDRC", latin1Text("2019")},
                        {"COMM", latin1Comment("", "ripped by me")},
                        {"TRCK", latin1Text(track)}},
                       256});
}

// Three songs of one album, the artist misspelt in every tag:
// - 01 Intro: ID3v2.3, album artist = artist, track "1/6", no ID3v1 tag;
// - 02 Sky: an ID3v1 tag only, with a genre;
// - 03 Rain: ID3v2.4, album artist "Various Artists", track "1/6" (wrong:
//   the name says 3), and an ID3v1 tag with a genre.
const fs::path Album = "Aurora Fields/Live";

void makeAlbum(const fs::path& root)
{
    writeFile(root / Album / "01 Intro.mp3", concat({id3v2Of(3, "Old Intro", "Aurora Field", "1/6"), standardStream(AudioSize)}));
    writeFile(root / Album / "02 Sky.mp3",
          concat({standardStream(AudioSize), id3v1Record("Old Sky", "Aurora Field", "2019", "ripped by me")}));
    writeFile(root / Album / "03 Rain.mp3", concat({id3v2Of(4, "Old Rain", "Various Artists", "1/6"), standardStream(AudioSize),
                                                id3v1Record("Old Rain", "Aurora Field", "2019", "ripped by me")}));
}


// What a file's tags hold, one line: the ID3v2 frames as mutagen reads them
// ("-" for a frame that is not there; a 2.3 year shows as TDRC, as mutagen
// reads it), then the ID3v1 record's fields and genre byte.
std::string tagsOf(const fs::path& file)
{
    static constexpr std::string_view Script = R"(import sys, mutagen.id3
out = []
try:
    t = mutagen.id3.ID3(sys.argv[1], load_v1=False)
    for key in ['TIT2', 'TPE1', 'TPE2', 'TALB', 'TDRC', 'TRCK']:
        f = t.getall(key)
        out.append(key + '=' + (str(f[0].text[0]) if f else '-'))
    c = [f for f in t.getall('COMM') if f.desc == '']
    out.append('COMM=' + (str(c[0].text[0]) if c else '-'))
except mutagen.id3.ID3NoHeaderError:
    out.append('no ID3v2')
d = open(sys.argv[1], 'rb').read()[-128:]
field = lambda a, b: d[a:b].rstrip(b' \0').decode('latin-1')
if d[:3] == b'TAG':
    out.append('v1=' + '/'.join([field(3, 33), field(33, 63), field(63, 93), field(93, 97), field(97, 127), str(d[127])]))
else:
    out.append('no ID3v1')
sys.stdout.write(' '.join(out))
)";
    const fs::path script = file.parent_path().parent_path() / "tags.py";
    std::ofstream(script) << Script;
    const fs::path out = file.parent_path().parent_path() / "tags.out";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' > '" + out.string() + "'";
    if (std::system(command.c_str()) != 0)
        return "(mutagen failed)";
    return readText(out);
}

struct TagCase {
    std::string name;
    std::string file;
    std::vector<std::string> options;
    std::string tags;  // as tagsOf says them afterwards
};

std::string caseName(const testing::TestParamInfo<TagCase>& info) { return info.param.name; }

class TagKeepsWhatItIsNotGiven : public testing::TestWithParam<TagCase> {};

TEST_P(TagKeepsWhatItIsNotGiven, InBothTags)
{
    if (!haveMutagen())
        GTEST_SKIP() << "mutagen is needed to read the tags";
    if (GetParam().file != "02 Sky.mp3" && runCli({"--version"}, fs::temp_directory_path()).out.find("TagLib") == std::string::npos)
        GTEST_SKIP() << "this build leaves ID3v2 tags as they are";
    TempFolder tree;
    makeAlbum(tree.path());
    std::vector<std::string> arguments{"tag"};
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    arguments.push_back((Album / GetParam().file).string());
    const CliRun run = runCli(arguments, tree.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tagsOf(tree.path() / Album / GetParam().file), GetParam().tags);
}

// 01 Intro: the new ID3v1 tag takes the year and comment from the ID3v2 tag;
// the album artist that was the artist follows it; the track keeps its total.
const std::string IntroFrames = "TPE1=Aurora Fields TPE2=Aurora Fields TALB=Live ";
// 03 Rain: a compilation's album artist stays; the track gets the name's number.
const std::string RainFrames = "TPE1=Aurora Fields TPE2=Various Artists TALB=Live ";

INSTANTIATE_TEST_SUITE_P(
    Cli, TagKeepsWhatItIsNotGiven,
    testing::Values(
        TagCase{"Id3v1Only", "02 Sky.mp3", {}, "no ID3v2 v1=Sky/Aurora Fields/Live/2019/ripped by me/17"},
        TagCase{"Id3v1OnlyYear", "02 Sky.mp3", {"--year", "2021"}, "no ID3v2 v1=Sky/Aurora Fields/Live/2021/ripped by me/17"},
        TagCase{"Id3v1OnlyClearOthers", "02 Sky.mp3", {"--clear-others"}, "no ID3v2 v1=Sky/Aurora Fields/Live///255"},
        TagCase{"Id3v1OnlyKeepTitle", "02 Sky.mp3", {"--keep-title"},
                "no ID3v2 v1=Old Sky/Aurora Fields/Live/2019/ripped by me/17"},
        TagCase{"V23EqualAlbumArtist", "01 Intro.mp3", {},
                "TIT2=Intro " + IntroFrames + "TDRC=2019 TRCK=1/6 COMM=ripped by me v1=Intro/Aurora Fields/Live/2019/ripped by me/255"},
        TagCase{"V23Year", "01 Intro.mp3", {"--year", "2021"},
                "TIT2=Intro " + IntroFrames + "TDRC=2021 TRCK=1/6 COMM=ripped by me v1=Intro/Aurora Fields/Live/2021/ripped by me/255"},
        TagCase{"V23ClearOthers", "01 Intro.mp3", {"--clear-others"},
                "TIT2=Intro " + IntroFrames + "TDRC=- TRCK=1/6 COMM=- v1=Intro/Aurora Fields/Live///255"},
        TagCase{"V23KeepTitle", "01 Intro.mp3", {"--keep-title"},
                "TIT2=Old Intro " + IntroFrames + "TDRC=2019 TRCK=1/6 COMM=ripped by me v1=Old Intro/Aurora Fields/Live/2019/ripped by me/255"},
        TagCase{"V24DifferingAlbumArtist", "03 Rain.mp3", {},
                "TIT2=Rain " + RainFrames + "TDRC=2019 TRCK=3/6 COMM=ripped by me v1=Rain/Aurora Fields/Live/2019/ripped by me/17"},
        TagCase{"V24Year", "03 Rain.mp3", {"--year", "2021"},
                "TIT2=Rain " + RainFrames + "TDRC=2021 TRCK=3/6 COMM=ripped by me v1=Rain/Aurora Fields/Live/2021/ripped by me/17"},
        TagCase{"V24ClearOthers", "03 Rain.mp3", {"--clear-others"},
                "TIT2=Rain " + RainFrames + "TDRC=- TRCK=3/6 COMM=- v1=Rain/Aurora Fields/Live///255"},
        TagCase{"V24KeepTitle", "03 Rain.mp3", {"--keep-title"},
                "TIT2=Old Rain " + RainFrames + "TDRC=2019 TRCK=3/6 COMM=ripped by me v1=Old Rain/Aurora Fields/Live/2019/ripped by me/17"},
        TagCase{"V24CommentGivenEmpty", "03 Rain.mp3", {"--comment", ""},
                "TIT2=Rain " + RainFrames + "TDRC=2019 TRCK=3/6 COMM=- v1=Rain/Aurora Fields/Live/2019//17"}),
    caseName);

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The dry run's line for each file says field by field what stays and what
// changes; -v says the same of what the run did. Files are named by their
// path below the folder given.
TEST(TagSaysEachField, DryRunAndVerboseAlike)
{
    if (runCli({"--version"}, fs::temp_directory_path()).out.find("TagLib") == std::string::npos)
        GTEST_SKIP() << "this build leaves ID3v2 tags as they are";
    TempFolder tree;
    makeAlbum(tree.path());
    const std::vector<std::string> expected{
        "Live/01 Intro.mp3 (title \"Old Intro\" -> \"Intro\", artist \"Aurora Field\" -> \"Aurora Fields\", "
        "album \"Live\", year \"2019\" (kept), comment \"ripped by me\" -> \"\", track \"1/6\" (kept))",
        "Live/02 Sky.mp3 (title \"Old Sky\" -> \"Sky\", artist \"Aurora Field\" -> \"Aurora Fields\", "
        "album \"Live\", year \"2019\" (kept), comment \"ripped by me\" -> \"\", track \"\" (kept))",
        "Live/03 Rain.mp3 (title \"Old Rain\" -> \"Rain\", artist \"Aurora Field\" -> \"Aurora Fields\", "
        "album \"Live\", year \"2019\" (kept), comment \"ripped by me\" -> \"\", track \"1/6\" -> \"3/6\")",
    };
    const auto prefixed = [&expected](const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : expected)
            lines.push_back(prefix + line);
        return lines;
    };
    const CliRun dryRun = runCli({"tag", "-n", "-r", "--comment", "", "Aurora Fields"}, tree.path());
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_EQ(linesOf(dryRun.out), prefixed("Would tag: "));
    const CliRun run = runCli({"tag", "-v", "-r", "--comment", "", "Aurora Fields"}, tree.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(linesOf(run.out), prefixed("Tagged: "));
    // Once done, nothing is left to change.
    const CliRun again = runCli({"tag", "-n", "-r", "Aurora Fields"}, tree.path());
    EXPECT_EQ(linesOf(again.out)[2], "Would tag: Live/03 Rain.mp3 (title \"Rain\", artist \"Aurora Fields\", album \"Live\", "
                                     "year \"2019\" (kept), comment \"\" (kept), track \"3/6\" (kept))");
}

// The folder given to -r is no album: a loose song there keeps its artist
// and album, and the albums below get theirs from their folders.
TEST(TagRecursive, LooseFilesInTheFolderGivenKeepTheirArtistAndAlbum)
{
    TempFolder tree;
    writeFile(tree / "Music/loose.mp3", concat({standardStream(AudioSize), id3v1Record("Old", "Someone", "2001", "")}));
    writeFile(tree / "Music/Band/Live/01 Intro.mp3", standardStream(AudioSize));
    const CliRun run = runCli({"tag", "-r", "Music"}, tree.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto id3v1Of = [&tree](const std::string& name) {
        const std::string bytes = readText(tree / name);
        return bytes.substr(bytes.size() - 128, 97);
    };
    EXPECT_EQ(id3v1Of("Music/loose.mp3"), std::string("TAG") + "se" + std::string(28, ' ') + "Someone"
                                              + std::string(23, ' ') + "Live" + std::string(26, ' ') + "2001");
    EXPECT_EQ(id3v1Of("Music/Band/Live/01 Intro.mp3"), std::string("TAG") + "Intro" + std::string(25, ' ') + "Band"
                                                           + std::string(26, ' ') + "Live" + std::string(26, ' ') + "    ");
    // Named without -r, the folder is an album as the window opens it.
    ASSERT_EQ(runCli({"tag", "Music"}, tree.path()).exitCode, 0);
    EXPECT_EQ(id3v1Of("Music/loose.mp3").substr(63, 30), "Music" + std::string(25, ' '));
}

// A link to a folder met by -r is not followed, as links to files are not;
// a folder named through a link is the album its path says.
TEST(TagRecursive, LinkedAlbumFolders)
{
    TempFolder tree;
    writeFile(tree / "Music/Band/Live/01 Intro.mp3", standardStream(AudioSize));
    writeFile(tree / "Store/a1b2/01 Intro.mp3", standardStream(AudioSize));
    fs::create_directories(tree / "Music/Best");
    fs::create_directory_symlink("../../Store/a1b2", tree / "Music/Best/Greatest");

    const CliRun dryRun = runCli({"tag", "-n", "-r", "Music"}, tree.path());
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_EQ(dryRun.errLines(), (std::vector<std::string>{
                                     "Music/Best", "Link not followed: Greatest",
                                     "Dry run, nothing changed: would be 1 tagged, 0 unchanged, 1 skipped, 0 failed"}));
    const CliRun run = runCli({"tag", "-r", "Music"}, tree.path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.errLines().back(), "1 tagged, 0 unchanged, 1 skipped, 0 failed");
    EXPECT_EQ(fs::file_size(tree / "Store/a1b2/01 Intro.mp3"), AudioSize);

    const CliRun named = runCli({"tag", "-n", "Music/Best/Greatest"}, tree.path());
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, "Would tag: 01 Intro.mp3 (title \"\" -> \"Intro\", artist \"\" -> \"Best\", album \"\" -> "
                         "\"Greatest\", year \"\" (kept), comment \"\" (kept), track \"\" (kept))\n");
    ASSERT_EQ(runCli({"tag", "Music/Best/Greatest/01 Intro.mp3"}, tree.path()).exitCode, 0);
    const std::string bytes = readText(tree / "Store/a1b2/01 Intro.mp3");
    EXPECT_EQ(bytes.substr(bytes.size() - 128 + 33, 38), "Best" + std::string(26, ' ') + "Greatest");
}

}  // namespace
}  // namespace kelbrin::test
