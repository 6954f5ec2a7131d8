// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// One large standard stream through each command that copies it whole, as a
// process of `kelbrin-cli`, against `cat` of the same bytes as a process,
// with and without a flush of what it wrote.
#include "bench.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace bench {

namespace {

constexpr double Target = 1.15;

std::string sizeName(std::int64_t size)
{
    char text[32];
    if (size % (1LL << 30) == 0)
        std::snprintf(text, sizeof text, "%lld GiB", static_cast<long long>(size >> 30));
    else
        std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>(size >> 20));
    return text;
}

}  // namespace

std::vector<Row> bulkCopyRows(const std::filesystem::path& work, std::int64_t size, int runs, bool warm,
                              long& convertPeakKiB)
{
    const auto folder = work / "bulk";
    std::filesystem::create_directories(folder);
    const auto path = [&](const char* name) { return (folder / name).string(); };
    writeStandardStream(folder / "stream.mp3", size);

    const auto removeOutputs = [&] {
        for (const char* name : {"stream.wav", "wrapped.mp3", "part1.wav", "part2.wav", "joined.wav", "cat.out"})
            std::filesystem::remove(folder / name);
    };
    const auto cat = [&](std::vector<std::string> inputs) -> std::function<void()> {
        return [&, inputs] {
            std::vector<std::string> arguments{"cat"};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            runProgram(arguments, folder / "cat.out");
        };
    };
    const auto catAndFlush = [&](std::vector<std::string> inputs) -> std::function<void()> {
        return [&, copy = cat(inputs)] {
            copy();
            flushProcess({folder / "cat.out"}, folder);
        };
    };

    std::vector<Row> rows;
    const std::string of = sizeName(size);
    // Every command flushes its output before it ends: the row against `cat`
    // and a flush of the same bytes holds the target; `cat` alone, which
    // leaves its bytes to the page cache, is shown beside it.
    const auto measure = [&](const std::string& name, const std::function<void()>& command,
                             const std::vector<std::string>& inputs, const std::function<void()>& reset) {
        // At the largest size each run takes seconds: the flushed baseline alone.
        std::vector<std::function<void()>> cases{command, catAndFlush(inputs)};
        if (size < (1LL << 30))
            cases.push_back(cat(inputs));
        const std::vector<Seconds> medians = measureRounds(runs, cases, reset, warm);
        rows.push_back({name, medians[0], "cat+sync", medians[1], "<= 1.15x", medians[0] / medians[1] <= Target, {}});
        if (medians.size() > 2)
            rows.push_back({"(same)", medians[0], "cat", medians[2], "", true, "cat flushes nothing: for comparison"});
    };

    convertPeakKiB = 0;
    measure("Convert " + of,
            [&] { convertPeakKiB = std::max(convertPeakKiB, runKelbrin({"convert", path("stream.mp3")})); },
            {path("stream.mp3")}, removeOutputs);
    if (size < (1LL << 30)) {
        measure("Convert " + of + ", replacing", [&] { runKelbrin({"convert", path("stream.mp3")}); },
                {path("stream.mp3")}, {});
        rows[rows.size() - 2].note = "both over an existing output";
    }

    removeOutputs();
    runKelbrin({"convert", path("stream.mp3")});
    std::filesystem::rename(folder / "stream.wav", folder / "wrapped.wav");
    measure("to Mp3 " + of, [&] { runKelbrin({"to-mp3", path("wrapped.wav")}); }, {path("wrapped.wav")},
            removeOutputs);
    std::filesystem::remove(folder / "wrapped.wav");

    const std::string middle = middleOf(size);
    measure("Cut " + of + " at the middle",
            [&] { runKelbrin({"cut", "--bytes", path("stream.mp3"), middle, "--output", "part"}); }, {path("stream.mp3")},
            removeOutputs);

    // Join puts the two halves of the stream back together.
    removeOutputs();
    runKelbrin({"cut", "--bytes", path("stream.mp3"), middle, "--output", "half"});
    measure("Join 2 x " + sizeName(size / 2),
            [&] { runKelbrin({"join", "--bytes", path("half1.wav"), path("half2.wav"), "--output", "joined"}); },
            {path("half1.wav"), path("half2.wav")}, removeOutputs);

    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
