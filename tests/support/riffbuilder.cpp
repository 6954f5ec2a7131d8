// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "riffbuilder.h"

#include "formats/riff/waveheader.h"

namespace kelbrin::test {

namespace {
// Where the format chunk lies in the program's own header, and how long it is.
constexpr std::size_t FormatChunkOffset = 12;
// Counts the chunk's identifier and size field, four bytes each, which is why the format tag lies
// at 8.
constexpr std::size_t FormatChunkSize = 40;
constexpr std::size_t FormatTagOffset = 8;
}  // namespace

// Lowest byte first: 300 gives 2C 01 00 00.
Bytes le32(std::uint32_t value)
{
    Bytes bytes(4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::byte{static_cast<unsigned char>(value >> (8 * i))};
    return bytes;
}

Bytes chunk(std::string_view id, const Bytes& payload, std::uint32_t declaredSize)
{
    return concat({bytesOf(id), le32(declaredSize), payload});
}

Bytes chunk(std::string_view id, const Bytes& payload)
{
    // The size field leaves out the pad byte: a payload of 3 bytes declares 3, yet the chunk takes
    // 8 + 3 + 1 = 12 bytes.
    Bytes bytes = chunk(id, payload, static_cast<std::uint32_t>(payload.size()));
    if (payload.size() % 2 != 0)
        bytes.push_back(std::byte{0});
    return bytes;
}

Bytes formatChunk(std::uint16_t formatTag)
{
    Bytes bytes(WaveHeaderTemplate.begin() + FormatChunkOffset,
                WaveHeaderTemplate.begin() + FormatChunkOffset + FormatChunkSize);
    // Only these two bytes differ from the template, low byte first: 0x0055 is stored as 55 00.
    bytes[FormatTagOffset] = std::byte{static_cast<unsigned char>(formatTag)};
    bytes[FormatTagOffset + 1] = std::byte{static_cast<unsigned char>(formatTag >> 8)};
    return bytes;
}

Bytes riff(std::initializer_list<Bytes> chunks)
{
    Bytes body = bytesOf("WAVE");
    for (const Bytes& part : chunks)
        body = concat({body, part});
    // The size covers "WAVE" and the chunks but not the eight bytes before them, so without chunks
    // it is 4.
    return concat({bytesOf("RIFF"), le32(static_cast<std::uint32_t>(body.size())), body});
}

}  // namespace kelbrin::test
