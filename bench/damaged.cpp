// A damaged wave file must be refused as fast as a sound one is read: the
// time may not grow with the size of the damage.
#include "bench.h"

#include "batch/conversion.h"
#include "editor/pairfile.h"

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
constexpr std::size_t HeadSize = 4096;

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

void readHead(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    char bytes[HeadSize];
    if (!in.read(bytes, sizeof bytes))
        throw std::runtime_error("reading the head failed");
}

}  // namespace

std::vector<Row> damagedFileRows(const std::filesystem::path& work)
{
    const auto folder = work / "damaged";
    std::filesystem::create_directories(folder);
    writeZeroFilledWave(folder / "zeros.wav");
    kelbrin::CopyBuffer buffer = kelbrin::makeCopyBuffer();

    const auto toMp3 = [&] {
        if (kelbrin::extractMp3(folder, "zeros.wav", buffer).succeeded())
            throw std::runtime_error("a zero-filled file was taken for a stream");
    };
    const auto edit = [&] {
        if (kelbrin::loadPairFile(folder, "zeros.wav").file)
            throw std::runtime_error("a zero-filled file was loaded");
    };
    const auto baseline = [&] { readHead(folder / "zeros.wav"); };

    std::vector<Row> rows;
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"to Mp3 refuses 1 GiB zeros", toMp3},
        {"Edit refuses 1 GiB zeros", edit},
    };
    for (const auto& [name, refuse] : cases) {
        const Medians medians = measurePair(Runs, refuse, baseline);
        rows.push_back({name, medians.work, "read 4K", medians.baseline, "< 50 ms", medians.work < Target,
                        "RIFF/WAVE then zeros (sparse)"});
    }
    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
