// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A large variable-rate stream without a Xing header, whose length only a
// walk over every frame can tell, through the commands that read it whole:
// opening it (kelbrin-cli length) against `cat` of it, and Cut and Join of
// it against `cat` and a flush, as the copy rows of a standard stream.
#include "bench.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

constexpr std::int64_t StreamSize = 1LL << 30;
constexpr int Runs = 3;
constexpr double OpenTarget = 1.2;
constexpr double CopyTarget = 1.15;

// MPEG-1 Layer III, 44.1 kHz, joint stereo, no CRC, unpadded; the bit rate
// index goes round 192, 224, 256, 320, 160 and 128 kbit/s, as a VBR encoder's do.
constexpr unsigned char FrameSync[] = {0xFF, 0xFB};
constexpr unsigned char ModeByte = 0x44;
constexpr std::array<int, 6> BitrateIndexes = {11, 12, 13, 14, 10, 9};
constexpr std::array<int, 15> Kbps = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr int SampleRate = 44100;
constexpr int BytesPerKbpsFrame = 144'000;   // 1152 samples / 8 bits per byte * 1000 bits per kbit
constexpr int BitrateShift = 4;
constexpr int FrameSamples = 1152;

}  // namespace

// Whole frames up to `size` bytes behind `headerFrame`, each with the
// header that `frameHeader` gives for its index (its size follows from it),
// their bodies bytes that no file system could compress. Returns the frames written.
std::int64_t writeFrameStream(const std::filesystem::path& path, std::int64_t size, const std::vector<char>& headerFrame,
                              const std::function<FrameStart(std::int64_t)>& frameHeader)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(headerFrame.data(), static_cast<std::streamsize>(headerFrame.size()));
    std::vector<char> frame(2000);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::int64_t written = 0;
    std::int64_t frames = 0;
    for (;; ++frames) {
        const FrameStart start = frameHeader(frames);
        if (written + static_cast<std::int64_t>(start.size) > size)
            break;
        for (std::size_t at = 0; at < start.size; at += sizeof state) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            const std::uint64_t word = state ^ (state >> 29);
            std::memcpy(frame.data() + at, &word, std::min(sizeof word, start.size - at));
        }
        std::memcpy(frame.data(), start.header.data(), start.header.size());
        out.write(frame.data(), static_cast<std::streamsize>(start.size));
        written += static_cast<std::int64_t>(start.size);
    }
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
    return frames;
}

std::int64_t writeVariableRateStream(const std::filesystem::path& path, std::int64_t size,
                                     const std::vector<char>& headerFrame)
{
    return writeFrameStream(path, size, headerFrame, [](std::int64_t index) {
        const int bitrate = BitrateIndexes[static_cast<std::size_t>(index) % BitrateIndexes.size()];
        return FrameStart{{static_cast<char>(FrameSync[0]), static_cast<char>(FrameSync[1]),
                           static_cast<char>(bitrate << BitrateShift), static_cast<char>(ModeByte)},
                          static_cast<std::size_t>(BytesPerKbpsFrame * Kbps[static_cast<std::size_t>(bitrate)] / SampleRate)};
    });
}

std::string positionOf(std::int64_t milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld,%03lld", static_cast<long long>(milliseconds / 60000),
                  static_cast<long long>(milliseconds / 1000 % 60), static_cast<long long>(milliseconds % 1000));
    return text;
}

std::vector<Row> variableRateRows(const std::filesystem::path& work)
{
    const auto folder = work / "vbr";
    std::filesystem::create_directories(folder);
    const auto path = [&](const char* name) { return (folder / name).string(); };
    const std::int64_t frames = writeVariableRateStream(folder / "stream.mp3", StreamSize);
    const std::int64_t middle = frames * FrameSamples / 2 * 1000 / SampleRate;

    const auto removeOutputs = [&] {
        for (const char* name : {"part1.mp3", "part2.mp3", "joined.mp3", "cat.out"})
            std::filesystem::remove(folder / name);
    };
    const auto cat = [&](std::vector<std::string> inputs, std::filesystem::path output) {
        std::vector<std::string> arguments{"cat"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        runProgram(arguments, output);
    };
    const auto catAndFlush = [&](std::vector<std::string> inputs) {
        return [&, inputs] {
            cat(inputs, folder / "cat.out");
            flushProcess({folder / "cat.out"}, folder);
        };
    };

    std::vector<Row> rows;
    std::vector<Seconds> medians = measureRounds(
        Runs, {[&] { runProgram({KELBRIN_CLI, "length", path("stream.mp3")}, "/dev/null"); },
               [&] { cat({path("stream.mp3")}, "/dev/null"); }});
    rows.push_back({"Open 1 GiB VBR, no Xing header", medians[0], "cat", medians[1], "<= 1.2x",
                    medians[0] / medians[1] <= OpenTarget, "kelbrin-cli length: a walk over every frame"});

    medians = measureRounds(Runs,
                            {[&] { runKelbrin({"cut", path("stream.mp3"), positionOf(middle), "--output", "part"}); },
                             catAndFlush({path("stream.mp3")})},
                            removeOutputs);
    rows.push_back({"Cut 1 GiB VBR at the middle", medians[0], "cat+sync", medians[1], "<= 1.15x",
                    medians[0] / medians[1] <= CopyTarget, "gapless, as every stream but the standard one"});

    removeOutputs();
    runKelbrin({"cut", path("stream.mp3"), positionOf(middle), "--output", "half"});
    medians = measureRounds(
        Runs,
        {[&] { runKelbrin({"join", path("half1.mp3"), path("half2.mp3"), "--output", "joined"}); },
         catAndFlush({path("half1.mp3"), path("half2.mp3")})},
        removeOutputs);
    rows.push_back({"Join 2 x 512 MiB VBR", medians[0], "cat+sync", medians[1], "<= 1.15x",
                    medians[0] / medians[1] <= CopyTarget, "frame by frame"});

    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
