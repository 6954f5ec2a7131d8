// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelbrin {

// The ID3 version 2 tag that rippers and shops put in front of the stream:
// a 10-byte header, its frames, and in version 2.4 an optional footer.
namespace id3v2 {
inline constexpr std::size_t HeaderSize = 10;
inline constexpr std::size_t FooterSize = 10;
inline constexpr std::size_t IdentifierSize = 3;
inline constexpr char Identifier[] = "ID3";
// A footer repeats the header under an identifier of its own.
inline constexpr char FooterIdentifier[] = "3DI";
inline constexpr std::size_t MajorVersionOffset = 3;
inline constexpr std::size_t RevisionOffset = 4;
inline constexpr std::size_t FlagsOffset = 5;
inline constexpr std::size_t SizeOffset = 6;
inline constexpr std::size_t SizeBytes = 4;
// Each size byte carries seven bits, so that no size looks like a frame sync.
inline constexpr unsigned SyncSafeBits = 7;
inline constexpr unsigned SyncSafeLimit = 0x80;
inline constexpr unsigned FirstMajorVersion = 2;
inline constexpr unsigned LastMajorVersion = 4;
inline constexpr unsigned UnknownRevision = 0xFF;
inline constexpr unsigned FooterMajorVersion = 4;
inline constexpr unsigned FooterFlag = 0x10;
}  // namespace id3v2

// The whole size of the tag whose header these bytes are, footer included;
// 0 when they are not the header of a well-formed tag: identifier, a major
// version from 2 to 4, only the flags that version defines, a sync-safe size.
std::int64_t id3v2TagSize(std::span<const std::byte, id3v2::HeaderSize> header);

}  // namespace kelbrin
