// From the start of a process to its window painted, against a bare Qt window.
#include "bench.h"

#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

constexpr int Runs = 31;
constexpr double Target = 1.5;

double monotonicNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Seconds timeToShown(const std::vector<std::string>& command, const std::filesystem::path& output)
{
    const double start = monotonicNow();
    runProgram(command, output);
    long long shownAt = 0;
    if (!(std::ifstream(output) >> shownAt))
        throw std::runtime_error(command.front() + " never showed its window");
    return static_cast<double>(shownAt) * 1e-9 - start;
}

}  // namespace

std::vector<Row> startUpRows(const std::filesystem::path& work, const std::filesystem::path& programFolder)
{
    const std::string bare = (programFolder / "startup-bare").string();
    const std::string kelbrin = (programFolder / "startup-kelbrin").string();
    const auto shown = work / "shown.txt";
    std::vector<Seconds> ours, bareTimes, textTimes;
    for (int run = 0; run <= Runs; ++run) {
        const Seconds bareTime = timeToShown({bare}, shown);
        const Seconds textTime = timeToShown({bare, "--text"}, shown);
        const Seconds ourTime = timeToShown({kelbrin}, shown);
        if (run == 0)
            continue;
        bareTimes.push_back(bareTime);
        textTimes.push_back(textTime);
        ours.push_back(ourTime);
    }
    const Seconds our = median(ours), empty = median(bareTimes), text = median(textTimes);
    return {
        {"Start-up to window shown", our, "bare Qt", empty, "<= 1.5x", our / empty <= Target, {}},
        {"(same)", our, "+ 1 label", text, "", true, "bare window showing text: fonts loaded"},
    };
}

}  // namespace bench
