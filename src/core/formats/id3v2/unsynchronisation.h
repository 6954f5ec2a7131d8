// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelbrin {

// Unsynchronisation keeps a tag's bytes from looking like an MPEG frame sync
// to a player that knows nothing of tags: a zero byte follows every 0xFF
// that a byte of 0xE0 or more, or a zero, would follow, and a last 0xFF.
std::vector<std::byte> unsynchronised(std::span<const std::byte> bytes);
std::vector<std::byte> resynchronised(std::span<const std::byte> bytes);

// The CRC-32 of ISO 3309, which an extended header may carry for its frames.
// Bytes that come in pieces are taken one piece after the other, each with
// the CRC of those before it: crc32Of(b, crc32Of(a)) is the CRC of a and b.
std::uint32_t crc32Of(std::span<const std::byte> bytes, std::uint32_t before = 0);

}  // namespace kelbrin
