// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace kelbrin {

class File;
class Progress;

// The bytes of one file's work, over all its copies, for the front end's
// progress; between blocks, the place where the user's Cancel is heard.
class CopyMeter {
public:
    // Reports nothing and never stops.
    CopyMeter() = default;
    CopyMeter(Progress& progress, std::int64_t totalBytes) : progress_(&progress), total_(totalBytes) {}

    // After each block: false once the user has asked to stop.
    bool advance(std::int64_t bytes);

private:
    Progress* progress_ = nullptr;
    std::int64_t done_ = 0;
    std::int64_t total_ = 0;
};

// Every copy goes through one buffer of this size, allocated once per
// command, whatever the size of the file. Chosen by measurement
// (`kelbrin-bench --block-sizes`: Convert of 1 MiB, 256 MiB and 4095 MiB
// through 128 KiB to 4 MiB blocks on ext4): 256 KiB was the fastest at 1 MiB
// and 256 MiB and within 8 % of the fastest at 4095 MiB, where larger blocks
// swing most with the load. The system's own file-to-file copy
// (copy_file_range) falls a fifth behind here, since the 72-byte wave header
// shifts every output byte against the page it came from.
inline constexpr std::size_t CopyBlockSize = 256 * 1024;

using CopyBuffer = std::vector<std::byte>;
inline CopyBuffer makeCopyBuffer() { return CopyBuffer(CopyBlockSize); }

enum class CopyResult { Done, ReadFailed, WriteFailed, Cancelled };

// Sees every byte that a copy writes, in the order of the output.
class CopyWatcher {
public:
    virtual ~CopyWatcher() = default;
    virtual void written(std::span<const std::byte> bytes) = 0;
};

struct Copied {
    CopyResult result = CopyResult::Done;
    std::int64_t inputBytes = 0;   // how many bytes of the input were written
};

// A count that no input reaches: copy to the input's end.
inline constexpr std::int64_t ToTheEnd = std::numeric_limits<std::int64_t>::max();

// Writes `head`, then up to `count` bytes of the input from its current
// position, fewer when it ends first; stops between blocks when the meter
// says so, leaving the output unfinished. The head shares the first block with
// the input's first bytes, so that every later write starts where a block of
// the output starts: written alone, a 72-byte header would leave every later
// write straddling the output's pages.
Copied copyAfter(std::span<const std::byte> head, File& input, File& output, std::int64_t count,
                 std::span<std::byte> buffer, CopyMeter& meter, CopyWatcher* watcher = nullptr);
inline Copied copyAfter(std::span<const std::byte> head, File& input, File& output, std::int64_t count,
                        std::span<std::byte> buffer)
{
    CopyMeter unwatched;
    return copyAfter(head, input, output, count, buffer, unwatched);
}

}  // namespace kelbrin
