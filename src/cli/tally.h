// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kelbrin::cli {

// What a run came to, over all its folders.
struct Tally {
    int changed = 0;    // written, tagged, renamed, listed
    int unchanged = 0;  // nothing to do for them
    int skipped = 0;    // links not followed
    int failed = 0;     // refused, failed or not there
    bool cancelled = false;

    // The last line of every run: "9 renamed, 2,068 unchanged, 1 skipped,
    // 0 failed", where `changedWord` says what became of the changed files.
    std::string summary(std::string_view changedWord, bool dryRun) const;
    int exitCode() const;
};

// 2068 as "2,068".
std::string countText(int count);

// Exit codes a script can tell apart.
inline constexpr int ExitAllDone = 0;
inline constexpr int ExitSomeNotDone = 1;
inline constexpr int ExitUsage = 2;
// As a shell reports a program ended by Ctrl+C (128 + SIGINT).
inline constexpr int ExitInterrupted = 130;

}  // namespace kelbrin::cli
