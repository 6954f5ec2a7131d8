// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/byteruns.h"

#include <algorithm>
#include <array>

namespace kelbrin {

namespace {

constexpr std::size_t ZeroBlockSize = 64 * 1024;
constexpr std::array<std::byte, ZeroBlockSize> ZeroBlock{};

}  // namespace

void ByteRuns::appendSeen(std::span<const std::byte> bytes)
{
    // Empty pieces leave no run, so visitors are not handed empty blocks for them.
    if (bytes.empty())
        return;
    runs_.push_back({bytes, 0, false, 0});
    size_ += bytes.size();
}

void ByteRuns::appendOwn(std::vector<std::byte> bytes)
{
    if (bytes.empty())
        return;
    // The size is taken before the move empties `bytes`, and the index before the push makes
    // `own_` longer.
    size_ += bytes.size();
    runs_.push_back({{}, own_.size(), true, 0});
    own_.push_back(std::move(bytes));
}

void ByteRuns::appendZeros(std::size_t count)
{
    // A run with a count of 0 would be taken for one of seen bytes.
    if (count == 0)
        return;
    runs_.push_back({{}, 0, false, count});
    size_ += count;
}

// Own pieces are moved over and get a new index, since the old one counts within the other
// object's list. Seen bytes stay where they are and must still outlive these runs.
void ByteRuns::append(ByteRuns runs)
{
    for (Run& run : runs.runs_) {
        if (run.owned)
            appendOwn(std::move(runs.own_[run.own]));
        else if (run.zeros > 0)
            appendZeros(run.zeros);
        else
            appendSeen(run.bytes);
    }
}

std::span<const std::byte> ByteRuns::bytesOf(const Run& run) const
{
    return run.owned ? std::span<const std::byte>(own_[run.own]) : run.bytes;
}

std::span<const std::byte> ByteRuns::zeros(std::size_t count)
{
    // All zeros are seen in one shared block: 100000 of them reach the visitor as 65536 and then
    // 34464.
    return std::span(ZeroBlock).first(std::min(count, ZeroBlockSize));
}

std::vector<std::byte> ByteRuns::copy(std::size_t offset, std::size_t count) const
{
    std::vector<std::byte> piece;
    piece.reserve(count);
    std::size_t at = 0;
    forEachBlock([&](std::span<const std::byte> block) {
        const std::size_t end = at + block.size();
        // Blocks that end at or before `offset` are passed over. With blocks of 4 and 6 bytes,
        // offset 5 and count 4, the first is skipped and the second gives its bytes 1 to 4.
        if (end > offset) {
            const std::size_t from = offset > at ? offset - at : 0;
            const std::size_t wanted = std::min(block.size() - from, count - piece.size());
            piece.insert(piece.end(), block.begin() + static_cast<std::ptrdiff_t>(from),
                         block.begin() + static_cast<std::ptrdiff_t>(from + wanted));
        }
        at = end;
        return piece.size() < count;
    });
    return piece;
}

std::pair<std::size_t, std::size_t> differingRange(std::span<const std::byte> before, const ByteRuns& after)
{
    // These start values form an empty range, which stays so when no block differs.
    std::size_t first = before.size(), last = 0, at = 0;
    after.forEachBlock([&](std::span<const std::byte> block) {
        const auto old = before.subspan(at, block.size());
        const auto from = std::mismatch(block.begin(), block.end(), old.begin());
        if (from.first != block.end()) {
            first = std::min(first, at + static_cast<std::size_t>(from.first - block.begin()));
            // Searching from the back surely stops, as a difference was found from the front.
            // Later blocks overwrite `last`, while `first` keeps its minimum: differences at 2 and
            // 5 give the range 2 to 6.
            const auto to = std::mismatch(block.rbegin(), block.rend(), old.rbegin());
            last = at + static_cast<std::size_t>(block.rend() - to.first);
        }
        at += block.size();
        return true;
    });
    return first < last ? std::pair{first, last} : std::pair{std::size_t{0}, std::size_t{0}};
}

}  // namespace kelbrin
