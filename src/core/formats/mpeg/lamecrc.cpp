// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/lamecrc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELBRIN_CARRYLESS_CRC 1
#endif

namespace kelbrin {

namespace {

constexpr std::uint16_t ReflectedPolynomial = 0xA001;
// The polynomial with its x^16 term: x^16 + x^15 + x^2 + 1.
constexpr std::uint32_t FullPolynomial = 0x18005;
constexpr unsigned CrcBits = 16;
constexpr unsigned ByteValues = 256;

constexpr std::array<std::uint16_t, ByteValues> makeCrcTable()
{
    std::array<std::uint16_t, ByteValues> table{};
    for (unsigned i = 0; i < ByteValues; ++i) {
        auto crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ ReflectedPolynomial)
                            : static_cast<std::uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<std::uint16_t, ByteValues> CrcTable = makeCrcTable();

// Sixteen bytes at a time: table k advances a byte's CRC by k more zero bytes.
constexpr std::size_t SliceBytes = 16;
using SliceTableSet = std::array<std::array<std::uint16_t, ByteValues>, SliceBytes>;
constexpr SliceTableSet makeSliceTables()
{
    SliceTableSet tables{};
    tables[0] = CrcTable;
    for (std::size_t k = 1; k < SliceBytes; ++k)
        for (unsigned i = 0; i < ByteValues; ++i)
            tables[k][i] = static_cast<std::uint16_t>((tables[k - 1][i] >> 8) ^ CrcTable[tables[k - 1][i] & 0xFF]);
    return tables;
}
constexpr SliceTableSet SliceTables = makeSliceTables();

std::uint16_t tableCrc(const unsigned char* bytes, std::size_t size, std::uint16_t crc)
{
    std::size_t i = 0;
    for (; i + SliceBytes <= size; i += SliceBytes) {
        const unsigned first = (crc ^ (bytes[i] | bytes[i + 1] << 8)) & 0xFFFF;
        std::uint16_t next = SliceTables[SliceBytes - 1][first & 0xFF] ^ SliceTables[SliceBytes - 2][first >> 8];
        for (std::size_t k = 2; k < SliceBytes; ++k)
            next ^= SliceTables[SliceBytes - 1 - k][bytes[i + k]];
        crc = next;
    }
    for (; i < size; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ CrcTable[(crc ^ bytes[i]) & 0xFF]);
    return crc;
}

#ifdef KELBRIN_CARRYLESS_CRC

// A block of 16 bytes read as a polynomial, the first byte's lowest bit the
// highest power, as the reflected CRC reads them; a carry-less product of
// two such halves lands one power lower, hence the x^(n-1) below.
constexpr std::size_t BlockBytes = 16;
constexpr std::size_t Lanes = 4;
constexpr std::size_t StrideBytes = BlockBytes * Lanes;
constexpr unsigned HalfBits = 64;
constexpr unsigned BlockBits = 128;

// x^power mod the polynomial.
constexpr std::uint32_t powerRemainder(unsigned power)
{
    std::uint32_t remainder = 1;
    for (unsigned i = 0; i < power; ++i) {
        remainder <<= 1;
        if (remainder & (1u << CrcBits))
            remainder ^= FullPolynomial;
    }
    return remainder;
}

// A remainder as the multiplier of a 64-bit half: power d at bit 63 - d.
constexpr std::uint64_t asHalf(std::uint32_t remainder)
{
    std::uint64_t half = 0;
    for (unsigned d = 0; d < CrcBits; ++d)
        if (remainder & (1u << d))
            half |= std::uint64_t{1} << (HalfBits - 1 - d);
    return half;
}

// What moves a block `distance` bits further on: its first half is
// multiplied by x^(distance + 64), its second by x^distance.
struct Fold {
    long long first;
    long long second;
};
constexpr Fold foldOver(unsigned distance)
{
    return {static_cast<long long>(asHalf(powerRemainder(distance + HalfBits - 1))),
            static_cast<long long>(asHalf(powerRemainder(distance - 1)))};
}
constexpr Fold OneBlock = foldOver(BlockBits);
constexpr Fold TwoBlocks = foldOver(2 * BlockBits);
constexpr Fold ThreeBlocks = foldOver(3 * BlockBits);
constexpr Fold OneStride = foldOver(Lanes * BlockBits);

__attribute__((target("pclmul,sse2"))) inline __m128i folded(__m128i block, __m128i fold, __m128i onto)
{
    return _mm_xor_si128(onto, _mm_xor_si128(_mm_clmulepi64_si128(block, fold, 0x00),
                                             _mm_clmulepi64_si128(block, fold, 0x11)));
}

__attribute__((target("pclmul,sse2"))) inline __m128i foldOf(const Fold& fold)
{
    return _mm_set_epi64x(fold.second, fold.first);
}

__attribute__((target("pclmul,sse2"))) inline __m128i load(const unsigned char* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// Folds the bytes into one block that leaves the CRC as it was, then takes
// that block and the bytes behind the last whole block through the tables.
__attribute__((target("pclmul,sse2"))) std::uint16_t carrylessCrc(const unsigned char* bytes, std::size_t size,
                                                                 std::uint16_t crc)
{
    // The running CRC enters as the first two bytes' complement would.
    __m128i lanes[Lanes];
    for (std::size_t i = 0; i < Lanes; ++i)
        lanes[i] = load(bytes + i * BlockBytes);
    lanes[0] = _mm_xor_si128(lanes[0], _mm_cvtsi32_si128(crc));
    std::size_t at = StrideBytes;
    const __m128i stride = foldOf(OneStride);
    for (; at + StrideBytes <= size; at += StrideBytes)
        for (std::size_t i = 0; i < Lanes; ++i)
            lanes[i] = folded(lanes[i], stride, load(bytes + at + i * BlockBytes));
    __m128i block = folded(lanes[0], foldOf(ThreeBlocks), lanes[3]);
    block = folded(lanes[1], foldOf(TwoBlocks), block);
    block = folded(lanes[2], foldOf(OneBlock), block);
    const __m128i one = foldOf(OneBlock);
    for (; at + BlockBytes <= size; at += BlockBytes)
        block = folded(block, one, load(bytes + at));
    unsigned char last[BlockBytes];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), block);
    return tableCrc(bytes + at, size - at, tableCrc(last, BlockBytes, 0));
}

bool multipliesWithoutCarries()
{
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return supported;
}

#endif

}  // namespace

std::uint16_t lameCrc(std::span<const std::byte> bytes, std::uint16_t crc)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
#ifdef KELBRIN_CARRYLESS_CRC
    if (bytes.size() >= 2 * StrideBytes && multipliesWithoutCarries())
        return carrylessCrc(data, bytes.size(), crc);
#endif
    return tableCrc(data, bytes.size(), crc);
}

}  // namespace kelbrin
