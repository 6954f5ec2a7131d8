// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/digest.h"

#include <algorithm>

namespace kelbrin {

namespace {

// The starting value and factor of 64-bit FNV-1a. Changing either changes the digests, so they no
// longer match any computed before.
constexpr std::uint64_t DigestStart = 0xcbf29ce484222325ULL;
constexpr std::uint64_t DigestFactor = 0x100000001b3ULL;
constexpr char HexDigits[] = "0123456789abcdef";

}  // namespace

// Passing an earlier result as `digest` continues it: the digest of "ab" is that of "a" carried on
// over "b".
std::uint64_t digestOn(std::uint64_t digest, const std::byte* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        digest ^= static_cast<std::uint64_t>(data[i]);
        digest *= DigestFactor;
    }
    return digest;
}

std::uint64_t digestOf(const std::byte* data, std::size_t size) { return digestOn(DigestStart, data, size); }

std::uint64_t digestOf(std::string_view text)
{
    return digestOf(reinterpret_cast<const std::byte*>(text.data()), text.size());
}

bool isLengthBetween(std::int64_t length, std::int64_t from, std::int64_t to)
{
    // The two ends count whatever their alignment, in either order; a length strictly between them
    // must be a whole number of blocks.
    if (length == from || length == to)
        return true;
    return length > std::min(from, to) && length < std::max(from, to) && length % DigestBlockSize == 0;
}

std::int64_t blockEnd(std::int64_t at, std::int64_t end)
{
    // An `at` on a block boundary moves on to the next one, which keeps the loop in blockDigestsOf
    // advancing.
    const std::int64_t next = (at / DigestBlockSize + 1) * DigestBlockSize;
    return next < end ? next : end;
}

std::size_t blocksReached(std::int64_t offset, std::int64_t size)
{
    if (size <= 0 || offset < 0)
        return 0;
    // Counted, not walked: the figures may come from a file that anyone wrote.
    const std::int64_t first = offset / DigestBlockSize;
    // Only the offset's remainder is added to the size, which keeps a huge offset out of the sum.
    // With blocks of B bytes, offset B - 1 and size 2 give first 0 and last 1, so two blocks.
    const std::int64_t last = offset / DigestBlockSize + (offset % DigestBlockSize + size - 1) / DigestBlockSize;
    return static_cast<std::size_t>(last - first + 1);
}

std::vector<std::uint64_t> blockDigestsOf(std::int64_t offset, const std::byte* data, std::size_t size)
{
    std::vector<std::uint64_t> digests;
    const std::int64_t end = offset + static_cast<std::int64_t>(size);
    // Pieces are cut at the file's block boundaries, not at the start of `data`, so the first and
    // last may be shorter than a block. No bytes give no digests.
    for (std::int64_t at = offset; at < end; at = blockEnd(at, end))
        digests.push_back(digestOf(data + (at - offset), static_cast<std::size_t>(blockEnd(at, end) - at)));
    return digests;
}

std::string shortDigestText(std::uint64_t digest, std::size_t digits)
{
    std::string text;
    // The highest four bits come first, by shifts of 60, 56 and so on down to 0; past 16 digits
    // the shift would wrap around.
    for (std::size_t i = 0; i < digits && i < 16; ++i)
        text += HexDigits[(digest >> (60 - 4 * i)) & 0xF];
    return text;
}

}  // namespace kelbrin
