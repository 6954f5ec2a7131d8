// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/id3v2.h"

#include <array>
#include <cstring>

namespace kelbrin {

namespace {

// The flags each major version defines; a set bit outside them means the
// bytes are something else that happens to begin with "ID3".
constexpr std::array<unsigned, id3v2::LastMajorVersion + 1> DefinedFlags = {
    0x00, 0x00,
    0xC0,  // 2.2: unsynchronisation, compression
    0xE0,  // 2.3: unsynchronisation, extended header, experimental
    0xF0,  // 2.4: as 2.3, and the footer
};

unsigned byteAt(std::span<const std::byte, id3v2::HeaderSize> header, std::size_t offset)
{
    return std::to_integer<unsigned>(header[offset]);
}

}  // namespace

std::int64_t id3v2TagSize(std::span<const std::byte, id3v2::HeaderSize> header)
{
    using namespace id3v2;
    if (std::memcmp(header.data(), Identifier, IdentifierSize) != 0)
        return 0;
    const unsigned version = byteAt(header, MajorVersionOffset);
    if (version < FirstMajorVersion || version > LastMajorVersion)
        return 0;
    if (byteAt(header, RevisionOffset) == UnknownRevision)
        return 0;
    const unsigned flags = byteAt(header, FlagsOffset);
    if ((flags & ~DefinedFlags[version]) != 0)
        return 0;
    std::int64_t bodySize = 0;
    for (std::size_t i = 0; i < SizeBytes; ++i) {
        const unsigned part = byteAt(header, SizeOffset + i);
        if (part >= SyncSafeLimit)
            return 0;
        bodySize = (bodySize << SyncSafeBits) | part;
    }
    const bool hasFooter = version == FooterMajorVersion && (flags & FooterFlag) != 0;
    return static_cast<std::int64_t>(HeaderSize) + bodySize + (hasFooter ? static_cast<std::int64_t>(FooterSize) : 0);
}

}  // namespace kelbrin
