// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A damaged wave file must be refused as fast as a sound one is read: the
// time may not grow with the size of the damage.
#include "bench.h"

#include <fstream>
#include <functional>
#include <utility>
#include <stdexcept>

namespace bench {

namespace {

constexpr std::int64_t DamagedSize = 1LL << 30;
constexpr int Runs = 11;
constexpr Seconds Target = 0.050;
// What a sound wave file costs to look at: its first bytes, read once.
constexpr const char* HeadSize = "4096";
// kelbrin-cli's exit status when a file was refused.
constexpr int Refused = 1;

// "RIFF", a size, "WAVE", then nothing but zeros: millions of empty chunks.
// Sparse, which reads as the same zeros.
void writeZeroFilledWave(const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    const char head[] = {'R', 'I', 'F', 'F', '\xF4', '\xFF', '\xFF', '\x3F', 'W', 'A', 'V', 'E'};
    out.write(head, sizeof head);
    out.close();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(DamagedSize));
}

}  // namespace

std::vector<Row> damagedFileRows(const std::filesystem::path& work)
{
    const auto folder = work / "damaged";
    std::filesystem::create_directories(folder);
    const std::string zeros = (folder / "zeros.wav").string();
    writeZeroFilledWave(zeros);

    const std::function<void()> baseline = [&] { runProgram({"head", "-c", HeadSize, zeros}, folder / "head.out"); };
    // `length` loads the file as the editor does.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"to-mp3 refuses 1 GiB zeros", [&] { runKelbrin({"to-mp3", zeros}, Refused); }},
        {"length refuses 1 GiB zeros", [&] { runKelbrin({"length", zeros}, Refused); }},
    };
    std::vector<Row> rows;
    for (const auto& [name, refuse] : cases) {
        const std::vector<Seconds> medians = measureRounds(Runs, {refuse, baseline});
        rows.push_back({name, medians[0], "head 4K", medians[1], "< 50 ms", medians[0] < Target,
                        "RIFF/WAVE then zeros (sparse)"});
    }
    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
