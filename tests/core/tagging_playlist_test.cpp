// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/filesystem.h"
#include "commands/playlist/createm3u.h"
#include "commands/playlist/playlistplan.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// The separator is a wide character on Windows, hence the cast to build a plain string of one
// character.
const std::string Separator(1, static_cast<char>(std::filesystem::path::preferred_separator));
using Lines = std::vector<std::string>;

// Lines hold names as the system's other programs read them: the bytes on
// POSIX, the ANSI code page on Windows. The names here are UTF-8.
std::string playlistBytes(const std::vector<std::string>& lines)
{
    // Each line ends in CR LF on every system, the last one too, so {"a.mp3"} gives "a.mp3\r\n".
    // No lines give an empty string.
    std::string bytes;
    for (const std::string& line : lines)
        bytes += narrowName(pathFromUtf8(line)) + "\r\n";
    return bytes;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    // Binary mode keeps "\r\n" as it is given; text mode on Windows would turn it into "\r\r\n".
    // The stream closes on return, so the caller can read the file at once.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A parent folder holding one album folder with files, and the fakes of a run.
struct AlbumFolder {
    // Makes both folders and one file for each entry, selected or not. The file's text names the
    // entry it belongs to.
    AlbumFolder(const std::string& parentName, const std::string& folderName,
                std::vector<FakeFileList::Entry> entries)
        : parent(temp / parentName),
          folder(parent / pathFromUtf8(folderName)),
          list(folder, std::move(entries)),
          context{list, log, prompts}
    {
        std::filesystem::create_directories(folder);
        for (const auto& entry : list.entries_)
            writeText(folder / pathFromUtf8(entry.name), "music of " + entry.name);
    }

    // Members are initialised in the order they stand here, whatever the constructor's list says.
    // Each path is built from the one before, list needs folder, and context needs list, log and
    // prompts, so this order must stay.
    TempFolder temp;
    std::filesystem::path parent;
    std::filesystem::path folder;
    FakeFileList list;
    FakeStatusLog log;
    FakePrompts prompts;
    WindowContext context;
};

// The names of parent folder and artist are separate fields because the parent playlist takes its
// name from the artist text, not from the folder.
struct PlaylistCase {
    const char* what;
    std::string parentName, folderName, artist;
    std::vector<FakeFileList::Entry> entries;
    std::string folderPlaylist, parentPlaylist;
    Lines lines;  // of the folder playlist
};

void PrintTo(const PlaylistCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

class BothPlaylists : public testing::TestWithParam<PlaylistCase> {};

// Runs the command once and compares both playlists byte for byte, then counts what is in the two
// folders.
TEST_P(BothPlaylists, ListTheSelectionInListOrder)
{
    const PlaylistCase& c = GetParam();
    AlbumFolder album(c.parentName, c.folderName, c.entries);

    EXPECT_TRUE(runCreateM3u(album.context, c.artist));

    // One status line stands for both playlists, and the list is read again once, not once per
    // file written.
    EXPECT_EQ(album.log.lines, Lines{"m3u written."});
    EXPECT_TRUE(album.prompts.boxes.empty());
    EXPECT_EQ(album.list.reReads, 1);
    EXPECT_EQ(readText(album.folder / pathFromUtf8(c.folderPlaylist)), playlistBytes(c.lines));
    Lines parentLines;
    // The parent playlist lies one level higher, so its lines lead through the album folder:
    // "a.mp3" becomes "Live/a.mp3", or with a backslash on Windows.
    for (const std::string& line : c.lines)
        parentLines.push_back(c.folderName + Separator + line);
    EXPECT_EQ(readText(album.parent / pathFromUtf8(c.parentPlaylist)), playlistBytes(parentLines));
    // Nothing else appears, no temporary file either.
    Lines expectedNames{c.folderName, c.parentPlaylist};
    // Sorted to match the order in which namesIn gives the names; which of the two comes first
    // depends on the artist.
    std::sort(expectedNames.begin(), expectedNames.end());
    EXPECT_EQ(namesIn(album.parent), expectedNames);
    // The music files and one playlist. In the first case that is 4 + 1, as the unselected "d.mp3"
    // is still in the folder though not in the list.
    EXPECT_EQ(namesIn(album.folder).size(), c.entries.size() + 1);
}

// The folder playlist is the folder's name plus ".m3u", and the parent playlist has "artist - " in
// front. The suffix is added, not exchanged: "Vol. 2" gives "Vol. 2.m3u", where replacing an
// extension would give "Vol.m3u". An empty artist leaves the dash in place, and a long one is not
// cut to 30 characters as the tag defaults are.
INSTANTIATE_TEST_SUITE_P(Table, BothPlaylists, testing::Values(
    PlaylistCase{"album folder", "Band", "Live", "Band",
                 {{"a.mp3", true}, {"b.mp3", true}, {"c.wav", true}, {"d.mp3", false}},
                 "Live.m3u", "Band - Live.m3u", {"a.mp3", "b.mp3", "c.wav"}},
    PlaylistCase{"list order, not name order", "Band", "Live", "Band",
                 {{"b.mp3", true}, {"a.mp3", true}, {"c.mp3", true}},
                 "Live.m3u", "Band - Live.m3u", {"b.mp3", "a.mp3", "c.mp3"}},
    PlaylistCase{"a dot in the folder name", "Band", "Vol. 2", "Band",
                 {{"01 x.mp3", true}}, "Vol. 2.m3u", "Band - Vol. 2.m3u", {"01 x.mp3"}},
    PlaylistCase{"a name without extension", "Band", "Live", "Band",
                 {{"song", true}}, "Live.m3u", "Band - Live.m3u", {"song"}},
    PlaylistCase{"empty artist", "Band", "Live", "",
                 {{"a.mp3", true}}, "Live.m3u", " - Live.m3u", {"a.mp3"}},
    PlaylistCase{"the artist text whole, not the folder's", "Band", "Live",
                 "Somebody with a name longer than thirty characters",
                 {{"a.mp3", true}}, "Live.m3u", "Somebody with a name longer than thirty characters - Live.m3u",
                 {"a.mp3"}},
    PlaylistCase{"names as stored", "B\u00e4nd", "L\u00efve", "B\u00e4nd",
                 {{"\u00e9t\u00e9 \u65e5.mp3", true}}, "L\u00efve.m3u", "B\u00e4nd - L\u00efve.m3u",
                 {"\u00e9t\u00e9 \u65e5.mp3"}}));

struct ForbiddenCase {
    std::string artist;
    std::string reason;
};

void PrintTo(const ForbiddenCase& c, std::ostream* out) { *out << c.artist; }

class ForbiddenArtist : public testing::TestWithParam<ForbiddenCase> {};

// An artist that cannot be part of a file name costs the parent playlist alone. The command still
// writes the folder playlist and returns true, with the refusal logged before "m3u written.".
TEST_P(ForbiddenArtist, OnlyTheFolderPlaylistIsWritten)
{
    const std::string artist = GetParam().artist;
    AlbumFolder album("Band", "Live", {{"a.mp3", true}});

    EXPECT_TRUE(runCreateM3u(album.context, artist));

    EXPECT_EQ(album.log.lines,
              (Lines{"Cannot write: " + artist + " - Live.m3u (" + GetParam().reason + ")", "m3u written."}));
    EXPECT_EQ(readText(album.folder / "Live.m3u"), playlistBytes({"a.mp3"}));
    EXPECT_EQ(namesIn(album.parent), Lines{"Live"});
    // Looks one level above the parent too: a separator or ".." in the artist, taken as part of a
    // path, could have put a file or folder outside the album's parent.
    EXPECT_EQ(namesIn(album.temp.path()), Lines{"Band"});
}

// The same characters are refused on every system, also those a POSIX file name could hold. The
// reason quotes the character in double quotes, except for the double quote itself, which stands
// in single ones. DEL (0x7f) counts as a control character although it lies above the printable
// ones.
INSTANTIATE_TEST_SUITE_P(Table, ForbiddenArtist, testing::Values(
    ForbiddenCase{"AC/DC", "a file name cannot hold \"/\""},
    ForbiddenCase{"..\\..\\x", "a file name cannot hold \"\\\""},
    ForbiddenCase{"C:", "a file name cannot hold \":\""},
    ForbiddenCase{"a*", "a file name cannot hold \"*\""},
    ForbiddenCase{"a?", "a file name cannot hold \"?\""},
    ForbiddenCase{"\"q\"", "a file name cannot hold '\"'"},
    ForbiddenCase{"<a>", "a file name cannot hold \"<\""},
    ForbiddenCase{"a|b", "a file name cannot hold \"|\""},
    ForbiddenCase{"tab\there", "a file name cannot hold control characters"},
    ForbiddenCase{"line\nbreak", "a file name cannot hold control characters"},
    ForbiddenCase{"del\x7f", "a file name cannot hold control characters"}));

// With nothing selected the command stops with a message box and returns false. Playlists from an
// earlier run must stay as they are and not be replaced by empty ones.
TEST(CreateM3u, EmptySelectionWritesNothing)
{
    AlbumFolder album("Band", "Live", {{"a.mp3", false}});
    writeText(album.folder / "Live.m3u", "old\r\n");
    writeText(album.parent / "Band - Live.m3u", "older\r\n");

    EXPECT_FALSE(runCreateM3u(album.context, "Band"));

    EXPECT_EQ(album.prompts.boxes, Lines{"error: Choose the file"});
    EXPECT_TRUE(album.log.lines.empty());
    EXPECT_EQ(readText(album.folder / "Live.m3u"), "old\r\n");
    EXPECT_EQ(readText(album.parent / "Band - Live.m3u"), "older\r\n");
    EXPECT_EQ(namesIn(album.folder), (Lines{"Live.m3u", "a.mp3"}));
}

TEST(CreateM3u, ExistingPlaylistsAreReplacedWhole)
{
    AlbumFolder album("Band", "Live", {{"a.mp3", true}});
    // Three lines of 7 bytes make 21, while the new folder playlist has 7. If the old file were
    // overwritten without being shortened, its tail would show.
    const std::string longer = playlistBytes({"x.mp3", "y.mp3", "z.mp3"});
    writeText(album.folder / "Live.m3u", longer);
    writeText(album.parent / "Band - Live.m3u", longer);

    EXPECT_TRUE(runCreateM3u(album.context, "Band"));
    // Selects the file again, so the second run has something to write whatever the first did to
    // the selection. That run meets its own output and must give one line, not two.
    album.list.entries_[0].selected = true;
    EXPECT_TRUE(runCreateM3u(album.context, "Band"));

    EXPECT_EQ(readText(album.folder / "Live.m3u"), playlistBytes({"a.mp3"}));
    EXPECT_EQ(readText(album.parent / "Band - Live.m3u"), playlistBytes({"Live" + Separator + "a.mp3"}));
}

// Each playlist meets its own obstacle, a read-only file and a folder of the same name. Both are
// reported, the folder's playlist first, and the command still returns true.
TEST(CreateM3u, PlaylistThatCannotBeReplacedKeepsItsBytes)
{
    AlbumFolder album("Band", "Live", {{"a.mp3", true}, {"b.mp3", true}});
    writeText(album.folder / "Live.m3u", "kept\r\n");
    std::filesystem::permissions(album.folder / "Live.m3u", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // A folder of the parent playlist's name cannot be replaced by a file.
    std::filesystem::create_directory(album.parent / "Band - Live.m3u");

    EXPECT_TRUE(runCreateM3u(album.context, "Band"));

    EXPECT_EQ(album.log.lines, (Lines{"Cannot write: Live.m3u (read-only)",
                                      "Cannot write: Band - Live.m3u (a folder has that name)", "m3u written."}));
    EXPECT_EQ(readText(album.folder / "Live.m3u"), "kept\r\n");
    EXPECT_TRUE(std::filesystem::is_directory(album.parent / "Band - Live.m3u"));
    // No half-written or temporary file may be left behind in either folder after the failures.
    EXPECT_EQ(namesIn(album.folder), (Lines{"Live.m3u", "a.mp3", "b.mp3"}));
    EXPECT_EQ(namesIn(album.parent), (Lines{"Band - Live.m3u", "Live"}));
}

TEST(CreateM3u, AtTheRootTheFolderHasNoName)
{
    // Planned only: the tests write nothing into the root.
    const std::filesystem::path root = std::filesystem::temp_directory_path().root_path();
    // Planning works out names and paths without writing, so it can be asked about the root.
    const PlaylistPlan atRoot = planPlaylists(root, "Band");
    EXPECT_EQ(atRoot.folderPlaylist, root / ".m3u");
    // A root is its own parent, so both playlists would lie in the same place. The folder's
    // missing name leaves ".m3u" and "Band - .m3u".
    EXPECT_EQ(atRoot.parentPlaylist, root / "Band - .m3u");
    EXPECT_EQ(atRoot.folderPlaylistName, ".m3u");
    EXPECT_EQ(atRoot.parentPlaylistName, "Band - .m3u");
    // The prefix is folder name plus separator, and with an empty name just the separator remains.
    // The line then starts at the root, which is where the file is.
    EXPECT_EQ(atRoot.parentLinePrefix, Separator);

    const PlaylistPlan belowRoot = planPlaylists(root / "Live", "");
    EXPECT_EQ(belowRoot.folderPlaylist, root / "Live" / "Live.m3u");
    EXPECT_EQ(belowRoot.parentPlaylist, root / " - Live.m3u");
    EXPECT_EQ(belowRoot.parentLinePrefix, "Live" + Separator);
}
