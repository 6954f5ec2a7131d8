// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/unsynchronisation.h"

#include <array>

namespace kelbrin {

namespace {

// Inserts and removes the zero bytes of unsynchronisation, and computes a CRC-32 from a table
// built at compile time. The two conversions must stay mirror images: `resynchronised` drops one
// zero behind each 0xFF, so `unsynchronised` has to add one wherever the data has such a zero
// itself.
constexpr std::byte FalseSyncStart{0xFF};
constexpr std::byte Inserted{0x00};
constexpr unsigned SyncBitsFrom = 0xE0;

bool needsInsertedZero(std::span<const std::byte> bytes, std::size_t i)
{
    if (bytes[i] != FalseSyncStart)
        return false;
    // What will follow the last byte is unknown here, so it counts as a risk. The return also
    // keeps the read of the next byte in range.
    if (i + 1 == bytes.size())
        return true;
    const unsigned next = std::to_integer<unsigned>(bytes[i + 1]);
    // FF E0 becomes FF 00 E0, and FF 00 becomes FF 00 00, or the data's own zero would be lost on
    // reading. FF 41 stays as it is.
    return next >= SyncBitsFrom || next == 0;
}

constexpr std::uint32_t Crc32Polynomial = 0xEDB88320U;   // reflected
constexpr std::uint32_t Crc32Start = 0xFFFFFFFFU;

constexpr std::array<std::uint32_t, 256> crcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        std::uint32_t value = i;
        // Eight steps, one for each bit of the index. Entry 0x80 shifts down to 1 in seven steps,
        // and the eighth leaves the polynomial itself.
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1U) ? (value >> 1) ^ Crc32Polynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

constexpr auto CrcTable = crcTable();

}  // namespace

std::vector<std::byte> unsynchronised(std::span<const std::byte> bytes)
{
    std::vector<std::byte> result;
    result.reserve(bytes.size() + bytes.size() / 64);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        result.push_back(bytes[i]);
        if (needsInsertedZero(bytes, i))
            result.push_back(Inserted);
    }
    return result;
}

std::vector<std::byte> resynchronised(std::span<const std::byte> bytes)
{
    std::vector<std::byte> result;
    result.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        result.push_back(bytes[i]);
        // Skips a single zero, so FF 00 00 gives back FF 00. A last 0xFF with nothing behind it is
        // kept.
        if (bytes[i] == FalseSyncStart && i + 1 < bytes.size() && bytes[i + 1] == Inserted)
            ++i;
    }
    return result;
}

std::uint32_t crc32Of(std::span<const std::byte> bytes, std::uint32_t before)
{
    // This undoes the final XOR of the call before, so the register goes on where it stopped; a
    // `before` of 0 gives the all-ones start.
    std::uint32_t crc = before ^ Crc32Start;
    for (std::byte b : bytes)
        crc = CrcTable[(crc ^ std::to_integer<std::uint32_t>(b)) & 0xFFU] ^ (crc >> 8);
    return crc ^ Crc32Start;
}

}  // namespace kelbrin
