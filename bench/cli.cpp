// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// kelbrin-cli as a user runs it on a library: Convert -r over a tree of
// albums against `cp -r` of the same tree, and what a process of its own
// costs before any work.
#include "bench.h"

#include <cstdio>

namespace bench {

namespace {

constexpr int Albums = 100;
constexpr int SongsPerAlbum = 20;
constexpr std::int64_t FileSize = 256 << 10;
constexpr int Runs = 3;
constexpr int StartRuns = 21;
constexpr int FileCount = Albums * SongsPerAlbum;
constexpr double PerFileTarget = 30e-6;
constexpr double CopyTarget = 1.3;
constexpr double StartTarget = 5e-3;

struct Library {
    std::filesystem::path root;
    std::vector<std::filesystem::path> albums;
    std::vector<std::string> songs;  // the same names in every album
};

Library makeLibrary(const std::filesystem::path& root)
{
    Library library{root, {}, {}};
    for (int song = 1; song <= SongsPerAlbum; ++song) {
        char name[32];
        std::snprintf(name, sizeof name, "%02d Song.mp3", song);
        library.songs.emplace_back(name);
    }
    for (int album = 1; album <= Albums; ++album) {
        char artist[32], title[32];
        std::snprintf(artist, sizeof artist, "Artist %02d", (album - 1) / 4 + 1);
        std::snprintf(title, sizeof title, "Album %03d", album);
        const auto folder = root / artist / title;
        std::filesystem::create_directories(folder);
        for (const auto& song : library.songs)
            writeStandardStream(folder / song, FileSize);
        library.albums.push_back(folder);
    }
    return library;
}

}  // namespace

std::vector<Row> cliRows(const std::filesystem::path& work)
{
    const Library library = makeLibrary(work / "Music");
    const auto copy = work / "Music copy";

    const auto removeOutputs = [&] {
        std::filesystem::remove_all(copy);
        for (const auto& album : library.albums)
            for (const auto& song : library.songs)
                std::filesystem::remove(album / std::filesystem::path(song).replace_extension(".wav"));
    };
    const auto convert = [&] { runKelbrin({"convert", "-r", library.root.string()}); };
    const auto cp = [&] { runProgram({"cp", "-r", "--", library.root.string(), copy.string()}); };
    // Every copied file's data flushed, then each album's folder, by one `sync -d`.
    const auto cpAndFlush = [&] {
        cp();
        std::vector<std::string> arguments{"sync", "-d", "--"};
        for (const auto& album : library.albums) {
            const auto copied = copy / std::filesystem::relative(album, library.root);
            for (const auto& song : library.songs)
                arguments.push_back((copied / song).string());
            arguments.push_back(copied.string());
        }
        runProgram(arguments);
    };

    std::vector<Row> rows;
    const std::vector<Seconds> medians = measureRounds(Runs, {convert, cpAndFlush, cp}, removeOutputs);
    rows.push_back({"Convert -r 100 x 20 x 256 KiB", medians[0], "cp+sync", medians[1], "<= 1.3x",
                    medians[0] / medians[1] <= CopyTarget, "100 album folders, cp -r"});
    rows.push_back({"(same)", medians[0], "cp -r", medians[2], "", true, "cp flushes nothing: for comparison"});
    removeOutputs();

    // Set Tag over the tree, each folder with its own Artist and Album; every
    // tag is flushed, as in the window.
    const Seconds tagged = measureRounds(Runs, {[&] { runKelbrin({"tag", "-r", library.root.string()}); }})[0];
    char note[64];
    std::snprintf(note, sizeof note, "%.1f us/file, 100 folders", tagged / FileCount * 1e6);
    rows.push_back({"tag -r 100 x 20", tagged, "", 0, "<= 30 us/file", tagged / FileCount <= PerFileTarget, note});
    std::filesystem::remove_all(library.root);

    const std::vector<Seconds> start =
        measureRounds(StartRuns, {[] { runProgram({KELBRIN_CLI, "--version"}, "/dev/null"); },
                                  [] { runProgram({"true"}); }});
    rows.push_back({"kelbrin-cli --version", start[0], "true", start[1], "<= 5 ms", start[0] <= StartTarget,
                    "what a process costs before any work"});
    return rows;
}

}  // namespace bench
