// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The most common file there is, 128 kbit/s at 44.1 kHz, as an encoder
// writes it but without an Info header: nothing short of a walk over every
// frame tells that it is the standard stream and not a variable-rate one
// whose first frame happens to look standard. Opening it (kelbrin-cli length)
// against `cat` of it, as the variable-rate walk is measured.
#include "bench.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

constexpr std::int64_t StreamSize = 1LL << 30;
constexpr int Runs = 3;
constexpr double OpenTarget = 1.2;

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo, no CRC: the
// standard frame start, with the padding bit where the encoder sets it.
constexpr char FrameSync[] = {static_cast<char>(0xFF), static_cast<char>(0xFB)};
constexpr unsigned char BitrateAndRateByte = 0x90;
constexpr unsigned char PaddingBit = 0x02;
constexpr char ModeByte = 0x44;
// 1152 samples at 128 kbit/s and 44.1 kHz take 417 + 42,300/44,100 bytes:
// the encoder pads a frame by one byte whenever the bytes so far fall short.
constexpr std::int64_t BytesPerFrameNumerator = 144'000LL * 128;
constexpr std::int64_t SampleRate = 44'100;
constexpr std::size_t SideInfoStart = 4;
constexpr std::size_t MainDataBeginBytes = 2;

std::int64_t bytesBefore(std::int64_t frame) { return frame * BytesPerFrameNumerator / SampleRate; }

}  // namespace

std::vector<Row> standardWalkRows(const std::filesystem::path& work)
{
    const auto folder = work / "walk";
    std::filesystem::create_directories(folder);
    const auto stream = folder / "stream.mp3";
    writeFrameStream(stream, StreamSize, {}, [](std::int64_t index) {
        const auto size = static_cast<std::size_t>(bytesBefore(index + 1) - bytesBefore(index));
        const bool padded = size > static_cast<std::size_t>(BytesPerFrameNumerator / SampleRate);
        return FrameStart{{FrameSync[0], FrameSync[1], static_cast<char>(BitrateAndRateByte | (padded ? PaddingBit : 0)), ModeByte},
                          size};
    });
    // The first frame's main data begin in it, as in every stream's first frame.
    {
        std::fstream out(stream, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(SideInfoStart));
        const char zeros[MainDataBeginBytes] = {};
        out.write(zeros, MainDataBeginBytes);
        if (!out.flush())
            throw std::runtime_error("cannot write " + stream.string());
    }

    const std::vector<Seconds> medians = measureRounds(
        Runs, {[&] { runProgram({KELBRIN_CLI, "length", stream.string()}, "/dev/null"); },
               [&] { runProgram({"cat", stream.string()}, "/dev/null"); }});
    std::filesystem::remove_all(folder);
    return {{"Open 1 GiB CBR 128, no Info", medians[0], "cat", medians[1], "<= 1.2x", medians[0] / medians[1] <= OpenTarget,
             "kelbrin-cli length: every frame walked to tell the standard stream"}};
}

}  // namespace bench
