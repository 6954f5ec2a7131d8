// Many small files through the batch frame that the window uses, against
// one `cp` of the same files.
#include "bench.h"
#include "fakes.h"

#include "batch/conversion.h"
#include "frontend/interfaces.h"
#include "tagging/createm3u.h"
#include "tagging/removesuffix.h"
#include "tagging/updatetag.h"

#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

namespace {

constexpr int FileCount = 2000;
constexpr std::int64_t FileSize = 256 << 10;
constexpr int Runs = 7;
constexpr double CopyTarget = 1.5;
constexpr double PerFileTarget = 50e-6;

std::vector<std::string> numberedNames(const char* pattern)
{
    std::vector<std::string> names;
    for (int i = 1; i <= FileCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, i);
        names.emplace_back(name);
    }
    return names;
}

// Runs a batch command over `names` in `folder`; a status line or a box
// that tells of a failure stops the benchmark.
void runCommand(kelbrin::BatchResult (*command)(kelbrin::BatchContext&), const std::filesystem::path& folder,
                const std::vector<std::string>& names, std::size_t expectedLines)
{
    SelectedList list(folder, names);
    CountingLog log;
    QuietPrompts prompts;
    kelbrin::BatchContext context{list, log, prompts};
    if (!command(context) || log.lines.size() > expectedLines || !prompts.boxes.empty())
        throw std::runtime_error("a batch command failed in " + folder.string());
}

}  // namespace

std::vector<Row> batchRows(const std::filesystem::path& work)
{
    const auto mp3Folder = work / "album";
    const auto wavFolder = work / "wrapped";
    const auto exclFolder = work / "marked";
    const auto copyFolder = work / "copies";
    for (const auto& folder : {mp3Folder, wavFolder, exclFolder, copyFolder})
        std::filesystem::create_directories(folder);
    const auto mp3Names = numberedNames("track %04d.mp3");
    const auto wavNames = numberedNames("track %04d.wav");
    const auto exclNames = numberedNames("track %04d!.mp3");
    for (std::size_t i = 0; i < mp3Names.size(); ++i) {
        writeStandardStream(mp3Folder / mp3Names[i], FileSize);
        std::filesystem::create_hard_link(mp3Folder / mp3Names[i], exclFolder / exclNames[i]);
    }
    runCommand(&kelbrin::runConvert, mp3Folder, mp3Names, 0);
    for (const auto& name : wavNames)
        std::filesystem::rename(mp3Folder / name, wavFolder / name);

    std::vector<std::string> cpMp3{"cp", "--"};
    for (const auto& name : mp3Names)
        cpMp3.push_back((mp3Folder / name).string());
    cpMp3.push_back(copyFolder.string());
    const auto cp = [&] { runProgram(cpMp3); };

    std::vector<Row> rows;
    // Every command flushes what it wrote; `cp` alone does not, so these rows
    // only show what the flushes cost. The durable rows hold the targets.
    const auto copyRow = [&](const std::string& name, const Medians& medians) {
        rows.push_back({name, medians.work, "cp", medians.baseline, "", true, "cp flushes nothing: for comparison"});
    };
    const auto perFileRow = [&](const std::string& name, const Medians& medians) {
        const double perFile = medians.work / FileCount;
        char note[64];
        std::snprintf(note, sizeof note, "%.1f us/file", perFile * 1e6);
        rows.push_back({name, medians.work, "cp", medians.baseline, "<= 50 us/file", perFile <= PerFileTarget, note});
    };

    // Both sides write new files: replacing last run's outputs would time the
    // file system's flush of the old ones, differently for a rename and a truncate.
    const auto removeAll = [](const std::filesystem::path& folder, const std::vector<std::string>& names) {
        for (const auto& name : names)
            std::filesystem::remove(folder / name);
    };
    const auto freshConvert = [&] {
        removeAll(copyFolder, mp3Names);
        removeAll(mp3Folder, wavNames);
    };
    const auto freshToMp3 = [&] {
        removeAll(copyFolder, mp3Names);
        removeAll(wavFolder, mp3Names);
    };
    // The durable baseline flushes each copy, as `sync -d` does, and the folder.
    std::vector<std::filesystem::path> copies;
    for (const auto& name : mp3Names)
        copies.push_back(copyFolder / name);
    const auto cpAndFlush = [&] {
        cp();
        flushFiles(copies, copyFolder);
    };
    const auto durableRow = [&](const std::string& name, const std::string& baselineName, const Medians& medians) {
        rows.push_back({name + ", durable", medians.work, baselineName, medians.baseline, "<= 1.5x",
                        medians.work / medians.baseline <= CopyTarget, {}});
    };
    const auto convert = [&] { runCommand(&kelbrin::runConvert, mp3Folder, mp3Names, 0); };
    const auto toMp3 = [&] { runCommand(&kelbrin::runToMp3, wavFolder, wavNames, 0); };
    copyRow("Convert 2,000 x 256 KiB", measurePair(Runs, convert, cp, freshConvert));
    durableRow("Convert 2,000 x 256 KiB", "cp+sync", measurePair(Runs, convert, cpAndFlush, freshConvert));
    copyRow("to Mp3 2,000 x 256 KiB", measurePair(Runs, toMp3, cp, freshToMp3));
    durableRow("to Mp3 2,000 x 256 KiB", "cp+sync", measurePair(Runs, toMp3, cpAndFlush, freshToMp3));

    const auto setTag = [](kelbrin::BatchContext& context) {
        return kelbrin::runSetTag(context, {.artist = "Artist", .album = "Album", .year = "2024",
                                            .comment = "", .previous = false, .noName = false});
    };
    perFileRow("Set Tag 2,000 files",
               measurePair(Runs, [&] { runCommand(setTag, mp3Folder, mp3Names, 1); }, cp));
    rows.back().target.clear();
    rows.back().note += ", flushed: for comparison";
    // Set Tag writes 128 bytes a file: its durable baseline writes as much
    // at the end of each copy and flushes it.
    cp();
    const auto rewriteEndsAndFlush = [&] {
        const std::vector<char> record(128, 'T');
        for (const auto& copy : copies) {
            const int handle = open(copy.c_str(), O_WRONLY | O_CLOEXEC);
            if (handle < 0 || pwrite(handle, record.data(), record.size(), FileSize - 128) != 128 || fdatasync(handle) != 0)
                throw std::runtime_error("cannot rewrite " + copy.string());
            close(handle);
        }
    };
    durableRow("Set Tag 2,000 files", "128B+sync",
               measurePair(Runs, [&] { runCommand(setTag, mp3Folder, mp3Names, 1); }, rewriteEndsAndFlush));

    const auto putMarksBack = [&] {
        for (std::size_t i = 0; i < mp3Names.size(); ++i)
            if (std::filesystem::exists(exclFolder / mp3Names[i]))
                std::filesystem::rename(exclFolder / mp3Names[i], exclFolder / exclNames[i]);
    };
    perFileRow("Remove ! 2,000 files",
               measurePair(Runs, [&] { runCommand(&kelbrin::runRemoveExcl, exclFolder, exclNames, 1); }, cp,
                           putMarksBack));

    const auto createM3u = [](kelbrin::BatchContext& context) { return kelbrin::runCreateM3u(context, "Artist"); };
    perFileRow("Create .m3u 2,000 files",
               measurePair(Runs, [&] { runCommand(createM3u, mp3Folder, mp3Names, 1); }, cp));

    for (const auto& folder : {mp3Folder, wavFolder, exclFolder, copyFolder})
        std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
