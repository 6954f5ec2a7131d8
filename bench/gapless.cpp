// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Gapless Cut and Join of a large variable-rate stream as encoders write
// them, with a Xing header frame that states its frames, bytes and the
// encoder's delay and padding, against `cat` and a flush of the same bytes.
#include "bench.h"

#include "formats/mpeg/infoframe.h"
#include "formats/mpeg/vbrheader.h"

#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

constexpr double CopyTarget = 1.15;
constexpr int SampleRate = 44100;
constexpr int FrameSamples = 1152;
// lame's delay, and a padding as it writes one.
constexpr int EncoderDelay = 576;
constexpr int EncoderPadding = 1200;
// The header frame is modelled on an audio frame of the stream.
constexpr unsigned char ModelFrame[] = {0xFF, 0xFB, 0x90, 0x44};

std::string sizeText(std::int64_t size)
{
    return std::to_string(size >> 20) + " MiB";
}

// The stream with its header frame, which then states what the stream holds.
std::int64_t writeStreamWithHeader(const std::filesystem::path& path, std::int64_t size)
{
    std::vector<std::byte> frame = kelbrin::newInfoFrame(std::as_bytes(std::span(ModelFrame)));
    const std::vector<char> placeholder(frame.size());
    const std::int64_t frames = writeVariableRateStream(path, size - static_cast<std::int64_t>(frame.size()), placeholder);
    const auto vbr = kelbrin::readVbrHeader(frame, *kelbrin::parseFrameHeader(frame));
    if (!vbr)
        throw std::runtime_error("no header frame");
    kelbrin::StreamTotals totals;
    totals.frames = static_cast<std::uint32_t>(frames);
    totals.bytes = static_cast<std::uint32_t>(std::filesystem::file_size(path));
    for (std::size_t i = 0; i < kelbrin::xing::TocSize; ++i)
        totals.toc[i] = static_cast<std::uint8_t>(i * kelbrin::xing::TocScale / kelbrin::xing::TocSize);
    totals.delay = EncoderDelay;
    totals.padding = EncoderPadding;
    totals.variableRate = true;
    kelbrin::rewriteVbrHeader(frame, *vbr, totals);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
    return frames;
}

}  // namespace

std::vector<Row> gaplessRows(const std::filesystem::path& work, std::int64_t size, int runs)
{
    const auto folder = work / ("gapless-" + std::to_string(size >> 20));
    std::filesystem::create_directories(folder);
    const auto path = [&](const char* name) { return (folder / name).string(); };
    const std::int64_t frames = writeStreamWithHeader(folder / "stream.mp3", size);
    const std::int64_t middle =
        (frames * FrameSamples - EncoderDelay - EncoderPadding) / 2 * 1000 / SampleRate;

    const auto removeOutputs = [&] {
        for (const char* name : {"part1.mp3", "part2.mp3", "joined.mp3", "cat.out"})
            std::filesystem::remove(folder / name);
    };
    const auto catAndFlush = [&](std::vector<std::string> inputs) {
        return [&, inputs] {
            std::vector<std::string> arguments{"cat"};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            runProgram(arguments, folder / "cat.out");
            flushProcess({folder / "cat.out"}, folder);
        };
    };
    // The largest inputs were just written and are in the page cache.
    const bool warm = size < (1LL << 31);

    std::vector<Row> rows;
    std::vector<Seconds> medians = measureRounds(
        runs,
        {[&] { runKelbrin({"cut", "--gapless", path("stream.mp3"), positionOf(middle), "--output", "part"}); },
         catAndFlush({path("stream.mp3")})},
        removeOutputs, warm);
    rows.push_back({"Gapless Cut " + sizeText(size) + " VBR", medians[0], "cat+sync", medians[1], "<= 1.15x",
                    medians[0] / medians[1] <= CopyTarget, "at the middle, Xing header"});

    removeOutputs();
    runKelbrin({"cut", "--gapless", path("stream.mp3"), positionOf(middle), "--output", "half"});
    std::filesystem::remove(folder / "stream.mp3");
    medians = measureRounds(
        runs,
        {[&] { runKelbrin({"join", "--gapless", path("half1.mp3"), path("half2.mp3"), "--output", "joined"}); },
         catAndFlush({path("half1.mp3"), path("half2.mp3")})},
        removeOutputs, warm);
    rows.push_back({"Gapless Join 2 x " + sizeText(size / 2) + " VBR", medians[0], "cat+sync", medians[1],
                    "<= 1.15x", medians[0] / medians[1] <= CopyTarget, "the two parts of a gapless cut"});

    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
