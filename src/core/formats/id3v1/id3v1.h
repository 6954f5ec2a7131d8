// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelbrin {

class File;

// The ID3 version 1 tag: the last 128 bytes of a file, when they begin with "TAG".
namespace id3v1 {
inline constexpr std::size_t TagSize = 128;
inline constexpr std::size_t IdentifierSize = 3;
inline constexpr char Identifier[] = "TAG";
}  // namespace id3v1

// Whether these bytes begin with the tag identifier (upper case only).
bool startsWithTagIdentifier(std::span<const std::byte> bytes);

// The size of the trailing tag of an open file of `length` bytes: 128 or 0.
// -1 when its end could not be read. The file position is left alone.
std::int64_t trailingTagSize(File& file, std::int64_t length);

}  // namespace kelbrin
