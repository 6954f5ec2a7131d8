// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Plain timing: every case runs beside its baseline in the same process and
// the same minute, so that their ratio says more than either figure alone.
namespace bench {

using Seconds = double;

// One line of the table.
struct Row {
    std::string name;
    Seconds median = 0;
    std::string baselineName;   // empty when the target is absolute
    Seconds baseline = 0;
    std::string target;
    bool holds = false;
    std::string note;
    // Memory rows hold MiB where the others hold seconds.
    bool isMemory = false;
};

Seconds timeOnce(const std::function<void()>& work);
Seconds median(std::vector<Seconds> samples);

struct Medians {
    Seconds work = 0;
    Seconds baseline = 0;
};

// Runs the case and its baseline alternately, once each untimed to warm the
// page cache and the code alike, then `runs` times each. `reset` runs
// untimed before every run of either.
Medians measurePair(int runs, const std::function<void()>& work, const std::function<void()>& baseline,
                    const std::function<void()>& reset = {});

// Runs the case and each of its baselines in turn, `runs` times after one
// untimed round when `warm`; `reset` runs untimed before every run of any.
// The medians in the order given.
std::vector<Seconds> measureRounds(int runs, const std::vector<std::function<void()>>& cases,
                                   const std::function<void()>& reset = {}, bool warm = true);

// Runs a program and waits for it; throws when it fails. Its standard
// output goes to `output` when given. Returns the child's peak resident set in KiB.
long runProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output = {},
                int expectedStatus = 0);

// A whole process of the command-line program, quiet: `kelbrin-cli ARGUMENTS -q`.
long runKelbrin(std::vector<std::string> arguments, int expectedStatus = 0);

// `sync -d` of the files and their folder, as a process of its own: what a
// durable copy adds after `cp` or `cat`.
void flushProcess(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder);

// A standard stream: the standard frame start, then bytes that no file
// system could compress or share.
void writeStandardStream(const std::filesystem::path& path, std::int64_t size);

// "m:ss,mmm" of the middle of a standard stream of `size` bytes.
std::string middleOf(std::int64_t size);

// Sections of the table.
// Fills `convertPeakKiB` with the peak resident set of Convert's process.
std::vector<Row> bulkCopyRows(const std::filesystem::path& work, std::int64_t size, int runs, bool warm,
                              long& convertPeakKiB);
std::vector<Row> smallFileRows(const std::filesystem::path& work);
std::vector<Row> batchRows(const std::filesystem::path& work);
// Set Tag (ID3v1 alone and with ID3v2 tags), Remove ! and Create .m3u, per file.
std::vector<Row> perFileRows(const std::filesystem::path& work);
std::vector<Row> damagedFileRows(const std::filesystem::path& work);
std::vector<Row> progressCostRows(const std::filesystem::path& work);
std::vector<Row> folderRows(const std::filesystem::path& work);
std::vector<Row> startUpRows(const std::filesystem::path& work, const std::filesystem::path& programFolder);
std::vector<Row> cliRows(const std::filesystem::path& work);
// A 1 GiB variable-rate stream without a Xing header: opened, cut and joined.
std::vector<Row> variableRateRows(const std::filesystem::path& work);
std::vector<Row> gaplessRows(const std::filesystem::path& work, std::int64_t size, int runs);

// A variable-rate MPEG-1 Layer III stream (44.1 kHz, joint stereo) of whole
// frames up to `size` bytes behind `headerFrame`; the frames written.
std::int64_t writeVariableRateStream(const std::filesystem::path& path, std::int64_t size,
                                     const std::vector<char>& headerFrame = {});
// A frame's header and its whole size.
struct FrameStart {
    std::array<char, 4> header;
    std::size_t size = 0;
};
// Whole frames up to `size` bytes behind `headerFrame`, frame i starting as
// `frameHeader(i)` says, with bytes that no file system could compress; the frames written.
std::int64_t writeFrameStream(const std::filesystem::path& path, std::int64_t size, const std::vector<char>& headerFrame,
                              const std::function<FrameStart(std::int64_t)>& frameHeader);
// A 1 GiB standard stream as an encoder writes it, without an Info header:
// only a walk over every frame tells that it is standard.
std::vector<Row> standardWalkRows(const std::filesystem::path& work);
// "m:ss,mmm" as the editor reads a cut position.
std::string positionOf(std::int64_t milliseconds);
// Convert of 1 MiB against the peak of Convert of `largeSize` bytes.
Row memoryRow(const std::filesystem::path& work, std::int64_t largeSize, long largePeakKiB);
// Set Tag of a file with a 250 MiB ID3v2 tag (a picture, or padding) against the tag's size.
std::vector<Row> largeTagMemoryRows(const std::filesystem::path& work);

// Convert through buffers of several sizes, printed as a table of its own.
void printBlockSizes(const std::filesystem::path& work);

}  // namespace bench
