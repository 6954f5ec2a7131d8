// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace kelbrin {

// Bytes put together from runs: bytes that lie elsewhere (seen there, not
// copied), bytes of their own, and zeros. A tag written again is mostly its
// old frames and its padding: held this way, a tag of any size is held once,
// where it was read.
class ByteRuns {
public:
    // The bytes are seen where they lie: they must outlive the runs.
    void appendSeen(std::span<const std::byte> bytes);
    void appendOwn(std::vector<std::byte> bytes);
    void appendZeros(std::size_t count);
    void append(ByteRuns runs);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Hands the bytes to `visit` in order, a block at a time (zeros in blocks
    // of a bounded size), as long as it returns true; false when it stopped.
    template <typename Visit>
    bool forEachBlock(Visit visit) const
    {
        for (const Run& run : runs_) {
            if (run.zeros == 0) {
                if (!visit(bytesOf(run)))
                    return false;
                continue;
            }
            for (std::size_t left = run.zeros; left > 0;) {
                const std::span<const std::byte> block = zeros(left);
                if (!visit(block))
                    return false;
                left -= block.size();
            }
        }
        return true;
    }

    // `count` of the bytes from `offset` on, as one piece.
    std::vector<std::byte> copy(std::size_t offset, std::size_t count) const;
    std::vector<std::byte> bytes() const { return copy(0, size_); }

private:
    struct Run {
        std::span<const std::byte> bytes;     // seen, or empty
        std::size_t own = 0;                  // the index of own bytes, with `bytes` empty
        bool owned = false;
        std::size_t zeros = 0;
    };
    std::span<const std::byte> bytesOf(const Run& run) const;
    // Up to `count` zeros.
    static std::span<const std::byte> zeros(std::size_t count);

    std::vector<Run> runs_;
    // Held by index, not by address, so that copies of the runs stay whole.
    std::vector<std::vector<std::byte>> own_;
    std::size_t size_ = 0;
};

// Where `before` and `after`, of the same size, differ: the first differing
// byte and the end of the last; an empty range when they do not.
std::pair<std::size_t, std::size_t> differingRange(std::span<const std::byte> before, const ByteRuns& after);

}  // namespace kelbrin
