// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// `make bench`: every command against the machine's own limit, in one table.
#include "bench.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

// Runs the benchmark sections one after another in a fresh temporary folder and prints their rows
// as one table on stdout, while section progress and failures go to stderr. main() sets up the
// folder, the working directory and the environment Qt reads, then calls printWholeTable or, for
// the lone argument --block-sizes, bench::printBlockSizes. Rows gather in two lists, timings and
// memory, which are joined just before printing. The 4GiB copy section also yields a peak that the
// memory section after it needs, so those two must keep their order.
constexpr std::int64_t MiddleSize = 256LL << 20;
// The largest a wave header can describe is just under 4 GiB.
constexpr std::int64_t LargeSize = (4LL << 30) - (1LL << 20);

// The + 2 skips the colon and the blank after it, so a value part of ": X" gives "X". Only the
// first matching line counts, as the file repeats it for each core; if no line matches or the file
// cannot be opened, the fallback is returned.
std::string cpuModel()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

// The first three fields are the averages over 1, 5 and 15 minutes. If the file cannot be read,
// the strings stay empty and only the two blanks come back.
std::string loadAverage()
{
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The device and file system of the mount that holds `path`.
std::string fileSystemOf(const std::filesystem::path& path)
{
    std::ifstream mounts("/proc/mounts");
    std::string device, point, type, rest, best = "unknown";
    std::size_t bestLength = 0;
    const std::string target = path.string();
    // The getline takes the mount options and the end of the line, so that the next round starts
    // at a device name again.
    while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
        // The longest mount point that begins the path wins: for /tmp/x, "/tmp" (4) beats "/" (1),
        // whichever is listed first. With >=, a later mount on the same point replaces the earlier
        // one, which it covers.
        if (target.rfind(point, 0) == 0 && point.size() >= bestLength) {
            bestLength = point.size();
            best = type + " on " + device;
        }
    }
    return best;
}

// Memory rows hold MiB, the others seconds. Below one second the value is shown in milliseconds:
// 0.25 becomes "250.0 ms", 1.5 becomes "1.50 s".
std::string formatValue(const bench::Row& row, double value)
{
    char text[32];
    if (row.isMemory)
        std::snprintf(text, sizeof text, "%.1f MiB", value);
    else if (value < 1)
        std::snprintf(text, sizeof text, "%.1f ms", value * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f s", value);
    return text;
}

void printTable(const std::vector<bench::Row>& rows)
{
    std::printf("| %-28s | %10s | %-8s | %10s | %6s | %-15s | %-5s | %s\n", "Case", "Median", "Baseline",
                "Median", "Ratio", "Target", "Holds", "Note");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|\n", std::string(30, '-').c_str(), std::string(12, '-').c_str(),
                std::string(10, '-').c_str(), std::string(12, '-').c_str(), std::string(8, '-').c_str(),
                std::string(17, '-').c_str(), std::string(7, '-').c_str());
    for (const bench::Row& row : rows) {
        // A row without a baseline stands by its own target.
        const bool compared = !row.baselineName.empty();
        // Stays empty for a row without a baseline, so that no division by a meaningless baseline
        // takes place.
        char ratio[16] = "";
        if (compared)
            std::snprintf(ratio, sizeof ratio, "%.2f", row.median / row.baseline);
        // A row without a target claims nothing, so its Holds column is left blank whatever
        // `holds` says.
        std::printf("| %-28s | %10s | %-8s | %10s | %6s | %-15s | %-5s | %s\n", row.name.c_str(),
                    formatValue(row, row.median).c_str(), row.baselineName.c_str(),
                    compared ? formatValue(row, row.baseline).c_str() : "", ratio, row.target.c_str(),
                    row.target.empty() ? "" : row.holds ? "yes" : "NO", row.note.c_str());
    }
}

// Every section, then the one table; memory is shown last.
// `only` names the sections to run, all when empty.
void printWholeTable(const std::filesystem::path& work, const std::filesystem::path& self, int argc, char** argv,
                     const std::vector<std::string>& only)
{
    std::printf("Every command is a process of kelbrin-cli, against processes of cat, cp and sync -d; each"
                " case and its baselines run in turn, after a sync, warmed by one untimed round (4095 MiB: none);"
                " the page cache is never dropped. Medians. Load average at the start: %s\n\n",
                loadAverage().c_str());
    // Redirected output is fully buffered; without this the opening lines would appear only much
    // later in the run.
    std::fflush(stdout);
    std::vector<bench::Row> rows, memory;
    // Several sections share a name, and a name in `only` selects all of them: "gapless" runs both
    // sizes, "tags" both the timings and the memory rows. A name that matches nothing is passed
    // over without a message.
    const auto section = [&](const char* name, std::vector<bench::Row>& into, auto&& measure) {
        if (!only.empty() && std::find(only.begin(), only.end(), name) == only.end())
            return;
        std::fprintf(stderr, "%s...", name);
        // A section that fails loses its rows, not the whole table.
        try {
            // measure() returns its whole vector before the first row is moved, so a section that
            // throws partway adds no rows at all.
            const bench::Seconds took = bench::timeOnce([&] {
                for (bench::Row& row : measure())
                    into.push_back(std::move(row));
            });
            std::fprintf(stderr, " %.0f s\n", took);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, " failed: %s\n", failure.what());
        }
    };
    // Zero means not measured. bulkCopyRows gets these to fill in; only the large one is read
    // afterwards.
    long largePeakKiB = 0, middlePeakKiB = 0;
    section("256MiB", rows, [&] { return bench::bulkCopyRows(work, MiddleSize, 5, true, middlePeakKiB); });
    section("4GiB", rows, [&] { return bench::bulkCopyRows(work, LargeSize, 3, false, largePeakKiB); });
    // Without the 4GiB copy there is no peak to compare, so the memory row is left out instead of
    // showing zero.
    if (largePeakKiB > 0)
        section("4GiB", memory, [&] { return std::vector{bench::memoryRow(work, LargeSize, largePeakKiB)}; });
    section("vbr", rows, [&] { return bench::variableRateRows(work); });
    section("walk", rows, [&] { return bench::standardWalkRows(work); });
    section("gapless", rows, [&] { return bench::gaplessRows(work, MiddleSize, 5); });
    section("gapless", rows, [&] { return bench::gaplessRows(work, LargeSize, 3); });
    section("batches", rows, [&] { return bench::batchRows(work); });
    section("tags", rows, [&] { return bench::perFileRows(work); });
    section("tags", memory, [&] { return bench::largeTagMemoryRows(work); });
    section("tree", rows, [&] { return bench::cliRows(work); });
    section("damaged", rows, [&] { return bench::damagedFileRows(work); });
    section("progress", rows, [&] { return bench::progressCostRows(work); });
    {
        // Lives only for the folder section and is gone before the start-up programs are timed. It
        // picks its platform on construction, so main() must have set QT_QPA_PLATFORM by then.
        QApplication application(argc, argv);
        section("folder", rows, [&] { return bench::folderRows(work); });
    }
    // The two start-up programs are looked for in the folder of this executable.
    section("startup", rows, [&] { return bench::startUpRows(work, self.parent_path()); });
    rows.insert(rows.end(), memory.begin(), memory.end());
    printTable(rows);
    std::printf("\nLoad average at the end: %s\n", loadAverage().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    // mkdtemp overwrites the six X's in place, hence a writable string: afterwards `pattern` is
    // the name of the new folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelbrin-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path work = pattern;
    // The window lists the folder it starts in: let that be a small one.
    std::filesystem::current_path(work);
    // The last argument 0 keeps a platform the caller has already chosen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!getenv("XDG_RUNTIME_DIR")) {
        // Qt wants one, private to the user, and complains on every start without it.
        std::filesystem::create_directory(work / "runtime");
        std::filesystem::permissions(work / "runtime", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (work / "runtime").c_str(), 1);
    }

    std::printf("Machine: %u cores, %s; %s on %s\n", std::thread::hardware_concurrency(), cpuModel().c_str(),
                work.parent_path().c_str(), fileSystemOf(work).c_str());
    std::fflush(stdout);

    // `kelbrin-bench [SECTION...]` runs only those sections of the table:
    // 256MiB 4GiB vbr walk gapless batches tags tree damaged progress folder startup.
    std::vector<std::string> only(argv + 1, argv + argc);
    // The option counts only when it stands alone; beside other arguments it is taken for a
    // section name and matches none.
    const bool blockSizes = only.size() == 1 && only.front() == "--block-sizes";
    int status = 0;
    try {
        if (blockSizes)
            bench::printBlockSizes(work);
        else
            printWholeTable(work, self, argc, argv, only);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
        status = 1;
    }
    // Leaves the work folder first, so that the process does not stand in a directory that is
    // being deleted.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(work);
    return status;
}
