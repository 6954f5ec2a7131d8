// Peak resident memory of wrapping a large file against a small one, each in
// a process of its own so that nothing else the benchmark did counts.
#include "bench.h"

#include "batch/conversion.h"

#include <cstdio>
#include <stdexcept>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace bench {

namespace {

constexpr std::int64_t LargeSize = 1LL << 30;
constexpr std::int64_t SmallSize = 1LL << 20;
constexpr long AllowedGrowthKiB = 1024;

// The child's peak resident set in KiB.
long peakOfWrapping(const std::filesystem::path& self, const std::filesystem::path& folder, const std::string& name)
{
    std::string program = self.string(), mode = "--wrap-once", folderText = folder.string(), nameText = name;
    char* argv[] = {program.data(), mode.data(), folderText.data(), nameText.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start the memory case");
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("wrapping " + name + " failed");
    return usage.ru_maxrss;
}

}  // namespace

int wrapOnce(const std::filesystem::path& folder, const std::string& name)
{
    kelbrin::CopyBuffer buffer = kelbrin::makeCopyBuffer();
    return kelbrin::wrapMp3(folder, name, buffer).succeeded() ? 0 : 1;
}

std::vector<Row> memoryRows(const std::filesystem::path& work, const std::filesystem::path& self)
{
    const auto folder = work / "memory";
    std::filesystem::create_directories(folder);
    // Real data, not a sparse file: the large case reads and writes every byte.
    writeStandardStream(folder / "large.mp3", LargeSize);
    writeStandardStream(folder / "small.mp3", SmallSize);
    const long large = peakOfWrapping(self, folder, "large.mp3");
    const long small = peakOfWrapping(self, folder, "small.mp3");
    std::filesystem::remove_all(folder);

    char note[64];
    std::snprintf(note, sizeof note, "%ld KiB vs %ld KiB", large, small);
    return {{"Peak memory, Convert 1 GiB", static_cast<double>(large) / 1024, "1 MiB",
             static_cast<double>(small) / 1024, "growth <= 1 MiB", large - small <= AllowedGrowthKiB, note,
             true}};
}

}  // namespace bench
