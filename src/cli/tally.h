#pragma once

#include <string>

namespace kelbrin::cli {

// What a run came to, over all its folders.
struct Tally {
    int done = 0;
    int refused = 0;
    int failed = 0;
    bool cancelled = false;

    // The last line of every run.
    std::string summary(bool dryRun) const;
    int exitCode() const;
};

// Exit codes a script can tell apart.
inline constexpr int ExitAllDone = 0;
inline constexpr int ExitSomeNotDone = 1;
inline constexpr int ExitUsage = 2;
// As a shell reports a program ended by Ctrl+C (128 + SIGINT).
inline constexpr int ExitInterrupted = 130;

}  // namespace kelbrin::cli
