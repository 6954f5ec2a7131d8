// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v1/id3v1.h"

#include "files/file.h"

#include <array>
#include <cstring>

namespace kelbrin {

bool startsWithTagIdentifier(std::span<const std::byte> bytes)
{
    // The size check keeps memcmp from reading past a shorter span.
    return bytes.size() >= id3v1::IdentifierSize
        && std::memcmp(bytes.data(), id3v1::Identifier, id3v1::IdentifierSize) == 0;
}

std::int64_t trailingTagSize(File& file, std::int64_t length)
{
    constexpr auto tagSize = static_cast<std::int64_t>(id3v1::TagSize);
    // Also keeps the offset below from going negative.
    if (length < tagSize)
        return 0;
    // Only the identifier is read, not the tag: in a file of 1000 bytes, three bytes at offset
    // 872.
    std::array<std::byte, id3v1::IdentifierSize> identifier{};
    if (file.readAt(length - tagSize, identifier.data(), identifier.size())
        != static_cast<std::int64_t>(identifier.size()))
        return -1;
    return startsWithTagIdentifier(identifier) ? tagSize : 0;
}

}  // namespace kelbrin
