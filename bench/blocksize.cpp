// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// `kelbrin-bench --block-sizes`: Convert of 1 MiB, 256 MiB and 4095 MiB
// through copy buffers of several sizes, to choose CopyBlockSize by
// measurement. In one process, since only the buffer differs between cases;
// not part of the table.
#include "bench.h"

#include "commands/convert/conversion.h"

#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

struct Input {
    std::int64_t size;
    int runs;
    int repeats;  // conversions a timed run makes, so that small files time well
};

}  // namespace

void printBlockSizes(const std::filesystem::path& work)
{
    const auto folder = work / "blocks";
    std::filesystem::create_directories(folder);
    const Input inputs[] = {{1LL << 20, 7, 200}, {256LL << 20, 7, 1}, {(4LL << 30) - (1LL << 20), 2, 1}};
    const std::size_t blockSizes[] = {128 << 10, 256 << 10, 1 << 20, 4 << 20};

    std::printf("| %-10s |", "Input");
    for (const std::size_t block : blockSizes)
        std::printf(" %7zu KiB |", block >> 10);
    std::printf("\n");
    for (const Input& input : inputs) {
        writeStandardStream(folder / "stream.mp3", input.size);
        std::vector<std::function<void()>> cases;
        std::vector<kelbrin::CopyBuffer> buffers;
        for (const std::size_t block : blockSizes)
            buffers.emplace_back(block);
        for (kelbrin::CopyBuffer& buffer : buffers)
            cases.push_back([&, &buffer = buffer] {
                for (int repeat = 0; repeat < input.repeats; ++repeat) {
                    std::filesystem::remove(folder / "stream.wav");
                    if (!kelbrin::wrapMp3(folder, "stream.mp3", buffer).succeeded())
                        throw std::runtime_error("Convert failed");
                }
            });
        const std::vector<Seconds> medians =
            measureRounds(input.runs, cases, [&] { std::filesystem::remove(folder / "stream.wav"); });
        std::printf("| %6lld MiB |", static_cast<long long>(input.size >> 20));
        for (const Seconds time : medians)
            std::printf(" %8.2f ms |", time / input.repeats * 1e3);
        std::printf("\n");
        std::fflush(stdout);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace bench
