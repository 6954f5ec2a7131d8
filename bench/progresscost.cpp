// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's progress reporting costs the work it watches: the same
// command with the window's own progress object and without any.
#include "bench.h"
#include "fakes.h"

#include "gui/longwork.h"
#include "commands/convert/conversion.h"
#include "gui/batch/windowbatch.h"

#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

// Converts the same files with a LongWork object as progress and with a null pointer, and reports
// the ratio of the two times. progressCostRows writes one large stream and many small files, and
// measurePair times convertSelection on each set both ways. Conversion runs inside this process
// through runConvert, so no process start blurs the small difference sought.
constexpr std::int64_t StreamSize = 256LL << 20;
constexpr int FileCount = 2000;
constexpr std::int64_t FileSize = 256 << 10;
constexpr int Runs = 5;
constexpr double Target = 1.02;

// `work` is the watched run, `baseline` the unwatched one: 10.1 s against 10.0 s gives 1.01 and
// holds, 10.3 s gives 1.03 and does not.
Row rowOf(const std::string& name, const Medians& medians)
{
    const double ratio = medians.work / medians.baseline;
    return {name, medians.work, "unwatched", medians.baseline, "<= 1.02x", ratio <= Target, {}};
}

// The log and prompts are new for each call, and a single line or box in them counts as failure: a
// run that complained or asked something must not pass as a valid timing.
void convertSelection(const std::filesystem::path& folder, const std::vector<std::string>& names,
                      kelbrin::Progress* progress)
{
    SelectedList list(folder, names);
    CountingLog log;
    QuietPrompts prompts;
    kelbrin::window::WindowContext context{list, log, prompts, progress};
    if (!kelbrin::window::runConvert(context) || !log.lines.empty() || !prompts.boxes.empty())
        throw std::runtime_error("Convert failed in " + folder.string());
}

}  // namespace

std::vector<Row> progressCostRows(const std::filesystem::path& work)
{
    const auto folder = work / "progress";
    std::filesystem::create_directories(folder);
    writeStandardStream(folder / "stream.mp3", StreamSize);
    std::vector<std::string> names;
    // Counts from 1, giving track 0001.mp3 to track 2000.mp3; the four digits make name order
    // equal number order.
    for (int i = 1; i <= FileCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "track %04d.mp3", i);
        names.emplace_back(name);
        writeStandardStream(folder / names.back(), FileSize);
    }
    std::vector<std::string> large{"stream.mp3"};
    // Never shown: the figures are taken as the window takes them, under its lock.
    LongWork watched(nullptr, "Convert");

    std::vector<Row> rows;
    rows.push_back(rowOf("Convert 256 MiB, progress",
                         measurePair(Runs, [&] { convertSelection(folder, large, &watched); },
                                     [&] { convertSelection(folder, large, nullptr); })));
    rows.push_back(rowOf("Convert 2,000 files, progress",
                         measurePair(Runs, [&] { convertSelection(folder, names, &watched); },
                                     [&] { convertSelection(folder, names, nullptr); })));
    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
