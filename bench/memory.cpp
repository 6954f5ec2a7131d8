// Peak resident memory of Convert's process on a large file against a small
// one: the copy goes through one buffer, whatever the size.
#include "bench.h"

#include <cstdio>

namespace bench {

namespace {

constexpr std::int64_t SmallSize = 1LL << 20;
constexpr long AllowedGrowthKiB = 1024;

}  // namespace

Row memoryRow(const std::filesystem::path& work, std::int64_t largeSize, long largePeakKiB)
{
    const auto folder = work / "memory";
    std::filesystem::create_directories(folder);
    writeStandardStream(folder / "small.mp3", SmallSize);
    const long small = runKelbrin({"convert", (folder / "small.mp3").string()});
    std::filesystem::remove_all(folder);

    char name[48], note[64];
    std::snprintf(name, sizeof name, "Peak memory, Convert %lld MiB", static_cast<long long>(largeSize >> 20));
    std::snprintf(note, sizeof note, "%ld KiB vs %ld KiB", largePeakKiB, small);
    return {name, static_cast<double>(largePeakKiB) / 1024, "1 MiB", static_cast<double>(small) / 1024,
            "growth <= 1 MiB", largePeakKiB - small <= AllowedGrowthKiB, note, true};
}

}  // namespace bench
