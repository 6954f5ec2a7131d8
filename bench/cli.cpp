// kelbrin-cli as a user runs it on a library: whole processes over a tree of
// albums, against `cp -r` of the same tree.
#include "bench.h"

#include <cstdio>

namespace bench {

namespace {

constexpr int Albums = 100;
constexpr int SongsPerAlbum = 20;
constexpr int FileCount = Albums * SongsPerAlbum;
constexpr std::int64_t FileSize = 256 << 10;
constexpr int Runs = 5;
constexpr int StartRuns = 21;
constexpr double CopyTarget = 1.5;
constexpr double PerFileTarget = 50e-6;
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
    const std::string cli = KELBRIN_CLI_PATH;
    const Library library = makeLibrary(work / "Music");
    const auto copy = work / "Music copy";

    const auto removeOutputs = [&] {
        std::filesystem::remove_all(copy);
        for (const auto& album : library.albums)
            for (const auto& song : library.songs)
                std::filesystem::remove(album / std::filesystem::path(song).replace_extension(".wav"));
    };
    const auto convert = [&] { runProgram({cli, "convert", "-q", "-r", library.root.string()}); };
    const auto cp = [&] { runProgram({"cp", "-r", "--", library.root.string(), copy.string()}); };
    // Durable against durable: every copied file's data flushed, then its folder.
    const auto cpAndFlush = [&] {
        cp();
        for (const auto& album : library.albums) {
            const auto copied = copy / std::filesystem::relative(album, library.root);
            std::vector<std::filesystem::path> files;
            for (const auto& song : library.songs)
                files.push_back(copied / song);
            flushFiles(files, copied);
        }
    };

    std::vector<Row> rows;
    const char* convertName = "cli convert -r 100 x 20";
    Medians medians = measurePair(Runs, convert, cp, removeOutputs);
    rows.push_back({convertName, medians.work, "cp -r", medians.baseline, "", true, "cp flushes nothing: for comparison"});
    medians = measurePair(Runs, convert, cpAndFlush, removeOutputs);
    rows.push_back({std::string(convertName) + ", durable", medians.work, "cp+sync", medians.baseline, "<= 1.5x",
                    medians.work / medians.baseline <= CopyTarget, "256 KiB files"});
    removeOutputs();

    const auto tag = [&] { runProgram({cli, "tag", "-q", "-r", library.root.string()}); };
    medians = measurePair(Runs, tag, cp, [&] { std::filesystem::remove_all(copy); });
    char note[64];
    std::snprintf(note, sizeof note, "%.1f us/file, Artist and Album per folder", medians.work / FileCount * 1e6);
    rows.push_back({"cli tag -r 2,000 files", medians.work, "cp -r", medians.baseline, "<= 50 us/file",
                    medians.work / FileCount <= PerFileTarget, note});
    std::filesystem::remove_all(copy);

    medians = measurePair(
        StartRuns, [&] { runProgram({cli, "--version"}, "/dev/null"); }, [] { runProgram({"true"}); });
    rows.push_back({"cli --version", medians.work, "true", medians.baseline, "<= 5 ms", medians.work <= StartTarget,
                    "start-up of the process"});

    std::filesystem::remove_all(library.root);
    return rows;
}

}  // namespace bench
