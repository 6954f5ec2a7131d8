// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/outputfile.h"
#include "files/reason.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelbrin {

// Finished outputs of a batch that take their names together. Flushing each
// file before its rename, and its folder after, would cost a disk round trip
// or two per file; here the write-out of every file starts as soon as it is
// written, and a group waits for all of its files at once (the first wait
// commits what the others need too), renames them, and flushes each folder
// once. Each output still appears only once it is complete and on the disk.
class OutputGroup {
public:
    // Outputs wait until this many are finished, or this many bytes, or the
    // first of them has waited this long: the user sees them come.
    static constexpr std::size_t MostWaitingFiles = 64;
    static constexpr std::int64_t MostWaitingBytes = 256LL << 20;
    static constexpr std::chrono::milliseconds LongestWait{250};

    ~OutputGroup();   // discards what was never committed

    // Takes a finished output; when the group is full, commits it.
    void add(std::unique_ptr<OutputFile> output);
    // Commits every waiting output.
    void commit();
    // An output that failed, and why (see systemFailureReason).
    struct Failure {
        std::filesystem::path finalPath;
        FailureReason reason;
        // It has its name all the same: only the flush of its folder failed.
        bool inPlace = false;
    };
    // The outputs that failed since the last call, in the order seen.
    std::vector<Failure> takeFailures() { return std::exchange(failed_, {}); }

private:
    std::vector<Failure> failed_;
    std::vector<std::unique_ptr<OutputFile>> waiting_;
    std::int64_t waitingBytes_ = 0;
    std::chrono::steady_clock::time_point firstWaiting_;
};

}  // namespace kelbrin
