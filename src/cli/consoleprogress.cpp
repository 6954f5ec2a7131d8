// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/consoleprogress.h"

#include "cli/console.h"

#include <cstdio>

namespace kelbrin::cli {

namespace {

// Often enough to look alive, seldom enough to cost nothing.
constexpr std::chrono::milliseconds DrawInterval{100};
constexpr double KiB = 1024.0;
constexpr double Percent = 100.0;
constexpr const char* Units[] = {"B", "KiB", "MiB", "GiB", "TiB"};

}  // namespace

// Divides by 1024 until the amount is below 1024 or the units run out: 1536 gives "1.5 KiB", 1023
// gives "1023 B", and anything above TiB stays in TiB. Whole bytes are shown without a decimal.
std::string sizeText(double bytes)
{
    std::size_t unit = 0;
    while (bytes >= KiB && unit + 1 < std::size(Units)) {
        bytes /= KiB;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, Units[unit]);
    return text;
}

ConsoleProgress::ConsoleProgress(ConsoleOutput& output, int totalFiles, std::int64_t totalBytes)
    : output_(output), totalFiles_(totalFiles), totalBytes_(totalBytes)
{
}

// To be called before the folder's first fileStarted, which adds its own count to this one.
void ConsoleProgress::startFolder(int filesBefore) { filesBefore_ = filesBefore; }

void ConsoleProgress::fileStarted(int done, int, const std::string& name)
{
    // The file before this one is finished, so its bytes move into the sum; for the first file
    // that adds 0. The same step carries the last file of one folder over into the next.
    bytesBefore_ += fileBytes_;
    fileBytes_ = 0;
    fileTotal_ = 0;
    filesDone_ = filesBefore_ + done;
    name_ = name;
    draw(false);
}

void ConsoleProgress::bytesCopied(std::int64_t done, std::int64_t total)
{
    // `done` is the amount so far, not an increase, so it replaces the earlier figure.
    fileBytes_ = done;
    fileTotal_ = total;
    draw(false);
}

bool ConsoleProgress::cancelRequested() const { return interruptRequested(); }

// Only takes the line away: the counts stay, as another folder may follow.
void ConsoleProgress::filesDone() { output_.clearProgress(); }

void ConsoleProgress::draw(bool force)
{
    if (!output_.showsProgress())
        return;
    const Clock::time_point now = Clock::now();
    if (!force && now - drawn_ < DrawInterval)
        return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const double bytes = static_cast<double>(bytesBefore_ + fileBytes_);
    std::string line = std::to_string(filesDone_) + "/" + std::to_string(totalFiles_) + " files, " + sizeText(bytes)
        + " of " + sizeText(static_cast<double>(totalBytes_));
    if (seconds > 0)
        line += ", " + sizeText(bytes / seconds) + "/s";
    // With 3 of 8 files done and the fourth half copied, the line shows 3.5 * 100 / 8 = 43.75, cut
    // to 43%. A file of unknown or zero size counts as 0 until it is done, and with no files at
    // all the percentage is left out.
    const double fileShare = fileTotal_ > 0 ? static_cast<double>(fileBytes_) / static_cast<double>(fileTotal_) : 0;
    if (totalFiles_ > 0)
        line += ", " + std::to_string(static_cast<int>((filesDone_ + fileShare) * Percent / totalFiles_)) + "%";
    line += "  " + name_;
    output_.progressLine(line);
}

}  // namespace kelbrin::cli
