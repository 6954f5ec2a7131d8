// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

// A 64-bit digest of a piece of bytes (FNV-1a): enough to tell bytes that a
// command wrote from bytes that something else wrote since, or one machine
// or process from another; not a defence against bytes made to match.
std::uint64_t digestOf(const std::byte* data, std::size_t size);
std::uint64_t digestOf(std::string_view text);
// The digest of bytes that follow those already digested into `digest`.
std::uint64_t digestOn(std::uint64_t digest, const std::byte* data, std::size_t size);

// Blocks of a file as a write torn by a power cut or a kill leaves them:
// each of the DigestBlockSize bytes from a multiple of DigestBlockSize holds
// all of its old bytes or all of its new ones. The smallest block of a disk
// or a file system: a small ext4 has blocks of 1 KiB, XFS may have 512
// bytes, and each moves a growing file's length on block by block, so a
// larger unit would take a torn tag for someone else's bytes. (Larger blocks
// tear at multiples of these.)
inline constexpr std::int64_t DigestBlockSize = 512;
// A length that a write between `from` and `to` bytes may leave on the disk
// when it is torn: either of them, or a border of blocks between them (some
// file systems move the length on as each block reaches the disk).
bool isLengthBetween(std::int64_t length, std::int64_t from, std::int64_t to);
// Where the block of the file that holds offset `at` ends, or `end` first.
std::int64_t blockEnd(std::int64_t at, std::int64_t end);
// The blocks of the file that [offset, offset + size) reaches (offset and
// size at least 0, and their sum within std::int64_t).
std::size_t blocksReached(std::int64_t offset, std::int64_t size);
// The digest of each block's part of the bytes `data` at `offset`.
std::vector<std::uint64_t> blockDigestsOf(std::int64_t offset, const std::byte* data, std::size_t size);

// A digest as a short run of lower-case hex digits, for a name.
std::string shortDigestText(std::uint64_t digest, std::size_t digits);

}  // namespace kelbrin
