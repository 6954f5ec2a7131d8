// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Times pieces of work against each other and reports medians, so that one disturbed run does not
// decide a result. The measuring loops keep reset and sync() outside the clock, then pass the work
// to timeOnce and the collected samples to median. Work done by another program goes through
// runProgram, where an unexpected exit becomes an exception that ends the measurement. The rest
// makes repeatable input: a stream of a chosen size and the text of its middle position.
extern char** environ;

namespace bench {

Seconds timeOnce(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<Seconds>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy, so the caller's order stays. An even count averages the two middle samples:
// 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5. There must be at least one sample.
Seconds median(std::vector<Seconds> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

Medians measurePair(int runs, const std::function<void()>& work, const std::function<void()>& baseline,
                    const std::function<void()>& reset)
{
    std::vector<Seconds> workTimes, baselineTimes;
    // Counting from 0 through runs makes four rounds for runs = 3, of which three are kept.
    for (int run = 0; run <= runs; ++run) {
        // What the run before left, and left for the disk, must not slow this one down.
        if (reset)
            reset();
        sync();
        const Seconds baselineTime = timeOnce(baseline);
        if (reset)
            reset();
        sync();
        const Seconds workTime = timeOnce(work);
        if (run == 0)
            continue;  // the warming run
        baselineTimes.push_back(baselineTime);
        workTimes.push_back(workTime);
    }
    return {median(workTimes), median(baselineTimes)};
}

std::vector<Seconds> measureRounds(int runs, const std::vector<std::function<void()>>& cases,
                                   const std::function<void()>& reset, bool warm)
{
    std::vector<std::vector<Seconds>> times(cases.size());
    for (int run = warm ? 0 : 1; run <= runs; ++run) {
        // Each starts where the one before it left nothing for the disk to do.
        // The order turns round each time, so that none always follows the same one.
        for (std::size_t turn = 0; turn < cases.size(); ++turn) {
            // With three cases, run 1 goes 1, 2, 0 and run 2 goes 2, 0, 1. Samples are filed under
            // the case's own index, so the medians come back in the order of cases.
            const std::size_t index = (turn + static_cast<std::size_t>(run)) % cases.size();
            if (reset)
                reset();
            sync();
            const Seconds time = timeOnce(cases[index]);
            if (run > 0)
                times[index].push_back(time);
        }
    }
    std::vector<Seconds> medians;
    for (auto& samples : times)
        medians.push_back(median(std::move(samples)));
    return medians;
}

// Returns the child's peak resident memory, which Linux counts in kilobytes. The first argument is
// the program, looked up in PATH if it has no slash.
long runProgram(const std::vector<std::string>& arguments, const std::filesystem::path& output, int expectedStatus)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Without an output path the child writes to this process's standard output.
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage {};
    // The order matters: wait4 runs only for a child that was started, and status is read only
    // once wait4 has filled it. A child killed by a signal counts as failed too.
    if (error != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != expectedStatus) {
        std::string command;
        for (const std::string& argument : arguments)
            command += (command.empty() ? "" : " ") + argument.substr(0, 200);
        throw std::runtime_error("failed: " + command.substr(0, 400));
    }
    return usage.ru_maxrss;
}

long runKelbrin(std::vector<std::string> arguments, int expectedStatus)
{
    arguments.insert(arguments.begin(), KELBRIN_CLI);
    arguments.push_back("-q");
    return runProgram(arguments, {}, expectedStatus);
}

void flushProcess(const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder)
{
    // The "--" keeps a path that begins with a dash from being read as an option.
    std::vector<std::string> arguments{"sync", "-d", "--"};
    for (const auto& file : files)
        arguments.push_back(file.string());
    arguments.push_back(folder.string());
    runProgram(arguments);
}

// For 1 GiB the middle is 536870912 / 16 = 33554432 ms, written as 559:14,432.
std::string middleOf(std::int64_t size)
{
    // A standard stream plays 16 bytes a millisecond.
    constexpr std::int64_t BytesPerMillisecond = 16;
    const std::int64_t milliseconds = size / 2 / BytesPerMillisecond;
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld,%03lld", static_cast<long long>(milliseconds / 60000),
                  static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
    return text;
}

void writeStandardStream(const std::filesystem::path& path, std::int64_t size)
{
    static const unsigned char frameStart[] = {0xFF, 0xFB, 0x90, 0x44, 0x00, 0x00};
    std::vector<char> block(1 << 20);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The seed depends on size alone, so the same size gives the same bytes each time.
    std::uint64_t state = 0x9E3779B97F4A7C15u ^ static_cast<std::uint64_t>(size);
    for (std::int64_t written = 0; written < size;) {
        for (std::size_t at = 0; at < block.size(); at += sizeof state) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            // The low bits of such a generator repeat after short periods; folding the high bits
            // into them hides that.
            const std::uint64_t word = state ^ (state >> 29);
            std::memcpy(block.data() + at, &word, sizeof word);
        }
        if (written == 0)
            std::copy(std::begin(frameStart), std::end(frameStart), block.begin());
        const auto count = std::min<std::int64_t>(size - written, static_cast<std::int64_t>(block.size()));
        out.write(block.data(), count);
        written += count;
    }
    // A failed write leaves the stream in its error state, so this one check covers the whole
    // loop.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
}

}  // namespace bench
