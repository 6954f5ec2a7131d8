// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Peak resident memory of Convert's process on a large file against a small
// one: the copy goes through one buffer, whatever the size. And of Set Tag's
// on a file whose ID3v2 tag is large: the tag is held once.
#include "bench.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

constexpr std::int64_t SmallSize = 1LL << 20;
constexpr long AllowedGrowthKiB = 1024;
constexpr std::size_t LargeTag = 250 << 20;
constexpr long AllowedAboveTagKiB = 64 << 10;

std::string syncSafe(std::size_t size)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((size >> (7 * (3 - i))) & 0x7F);
    return bytes;
}

std::string frame(const char* id, const std::string& data) { return id + syncSafe(data.size()) + std::string(2, '\0') + data; }

// An ID3v2.4 tag of `LargeTag` bytes in front of a standard stream: a title
// and a picture that fill it, or a title and padding.
void writeLargeTag(const std::filesystem::path& path, bool picture)
{
    const std::string title = frame("TIT2", std::string(1, '\0') + "Old title");
    std::string pictureHead = std::string(1, '\0') + "image/png" + std::string(1, '\0') + "\x03" + std::string(1, '\0');
    const std::size_t body = LargeTag - 10;
    const std::size_t pictureSize = picture ? body - title.size() - 10 - pictureHead.size() : 0;
    std::string head = "ID3\x04" + std::string(2, '\0') + syncSafe(body) + title;
    if (picture)
        head += "APIC" + syncSafe(pictureHead.size() + pictureSize) + std::string(2, '\0') + pictureHead;
    const auto stream = path.parent_path() / "stream.mp3";
    writeStandardStream(stream, SmallSize);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << head;
    // Picture bytes or padding: either way a run that no frame header interrupts.
    const std::string block(1 << 20, picture ? '\x5A' : '\0');
    for (std::size_t left = LargeTag - head.size(); left > 0;) {
        const std::size_t count = std::min(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(count));
        left -= count;
    }
    out << std::ifstream(stream, std::ios::binary).rdbuf();
    if (!out.flush())
        throw std::runtime_error("cannot write " + path.string());
    std::filesystem::remove(stream);
}

}  // namespace

Row memoryRow(const std::filesystem::path& work, std::int64_t largeSize, long largePeakKiB)
{
    const auto folder = work / "memory";
    std::filesystem::create_directories(folder);
    writeStandardStream(folder / "small.mp3", SmallSize);
    const long small = runKelbrin({"convert", (folder / "small.mp3").string()});
    std::filesystem::remove_all(folder);

    char name[48], note[64];
    std::snprintf(name, sizeof name, "Peak memory, Convert %lld MiB", static_cast<long long>(largeSize >> 20));
    std::snprintf(note, sizeof note, "%ld KiB vs %ld KiB", largePeakKiB, small);
    return {name, static_cast<double>(largePeakKiB) / 1024, "1 MiB", static_cast<double>(small) / 1024,
            "growth <= 1 MiB", largePeakKiB - small <= AllowedGrowthKiB, note, true};
}

std::vector<Row> largeTagMemoryRows(const std::filesystem::path& work)
{
    const auto folder = work / "large-tag";
    std::filesystem::create_directories(folder);
    std::vector<Row> rows;
    for (const bool picture : {true, false}) {
        const auto file = folder / "01 Song.mp3";
        writeLargeTag(file, picture);
        const long peak = runKelbrin({"tag", "--artist", "Another artist", file.string()});
        char name[64], note[96];
        std::snprintf(name, sizeof name, "Peak memory, Set Tag, %s", picture ? "picture" : "padding");
        std::snprintf(note, sizeof note, "%ld KiB; an ID3v2 tag of %zu MiB, its %s", peak, LargeTag >> 20,
                      picture ? "picture moved: the file written anew" : "padding: in place");
        const long tagKiB = static_cast<long>(LargeTag >> 10);
        rows.push_back({name, static_cast<double>(peak) / 1024, "the tag", static_cast<double>(tagKiB) / 1024,
                        "<= tag + 64 MiB", peak - tagKiB <= AllowedAboveTagKiB, note, true});
    }
    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
