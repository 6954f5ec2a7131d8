// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/consoleoutput.h"
#include "batch/progress.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace kelbrin::cli {

// The progress line of a whole run, over all its folders: files and bytes
// against their totals, the rate, and how far the run is, as the window's
// progress bar measures it (files done, and the share of the file in hand);
// drawn a few times a second. Ctrl+C is the run's Cancel.
class ConsoleProgress : public Progress {
public:
    ConsoleProgress(ConsoleOutput& output, int totalFiles, std::int64_t totalBytes);

    // The next folder's files count on from `filesBefore`.
    void startFolder(int filesBefore);

    void fileStarted(int done, int total, const std::string& name) override;
    void bytesCopied(std::int64_t done, std::int64_t total) override;
    bool cancelRequested() const override;
    void filesDone() override;

private:
    using Clock = std::chrono::steady_clock;
    void draw(bool force);

    ConsoleOutput& output_;
    int totalFiles_;
    std::int64_t totalBytes_;
    std::int64_t fileTotal_ = 0;     // of the file in hand
    int filesBefore_ = 0;
    int filesDone_ = 0;
    std::string name_;
    std::int64_t bytesBefore_ = 0;   // of the files finished
    std::int64_t fileBytes_ = 0;     // of the file in hand
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
};

// "12.5 MiB", as the progress line shows amounts.
std::string sizeText(double bytes);

}  // namespace kelbrin::cli
