// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/copy.h"

#include "files/file.h"
#include "batch/progress.h"

#include <algorithm>

namespace kelbrin {

namespace {
// Counted in input bytes: 8 MiB is 32 full blocks of CopyBlockSize.
constexpr std::int64_t WriteOutEvery = 8LL << 20;
}  // namespace

bool CopyMeter::advance(std::int64_t bytes)
{
    // Without a Progress nothing is counted, and the copy runs to its end.
    if (progress_ == nullptr)
        return true;
    // The sum carries on from one copy to the next when they share a meter, so the total has to
    // cover them all.
    done_ += bytes;
    progress_->bytesCopied(done_, total_);
    return !progress_->cancelRequested();
}

Copied copyAfter(std::span<const std::byte> head, File& input, File& output, std::int64_t count,
                 std::span<std::byte> buffer, CopyMeter& meter, CopyWatcher* watcher)
{
    const auto wrote = [watcher](std::span<const std::byte> bytes) {
        if (watcher)
            watcher->written(bytes);
    };
    // A head that just fills the buffer must go this way too: it would leave no room, the first
    // read would ask for 0 bytes, and the loop would take that for the end of the input.
    if (head.size() >= buffer.size()) {
        if (!output.write(head.data(), head.size()))
            return {CopyResult::WriteFailed, 0};
        wrote(head);
        head = {};
    }
    std::copy(head.begin(), head.end(), buffer.begin());
    std::size_t filled = head.size();
    Copied copied;
    std::int64_t sinceWriteOut = 0;
    while (count > 0) {
        // With a 72-byte head and a buffer of 262144 bytes the first read asks for 262072, later
        // ones for the whole buffer.
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size() - filled)));
        const std::int64_t got = input.read(buffer.data() + filled, wanted);
        if (got < 0)
            return {CopyResult::ReadFailed, copied.inputBytes};
        if (got == 0)
            break;
        if (!output.write(buffer.data(), filled + static_cast<std::size_t>(got)))
            return {CopyResult::WriteFailed, copied.inputBytes};
        wrote(std::span<const std::byte>(buffer.data(), filled + static_cast<std::size_t>(got)));
        // The disk starts on the output while the copy goes on, so that the
        // flush before its rename has little left to wait for.
        if ((sinceWriteOut += got) >= WriteOutEvery) {
            output.startWriteOut();
            sinceWriteOut = 0;
        }
        filled = 0;
        // Added only once the block is written, so a failure reports the input bytes of the blocks
        // before it.
        copied.inputBytes += got;
        count -= got;
        // Also asked after the last block, so a copy can end as Cancelled with all its bytes
        // written.
        if (!meter.advance(got))
            return {CopyResult::Cancelled, copied.inputBytes};
    }
    // Only true when the loop wrote nothing, because `count` was 0 or the input was already at its
    // end: the head still has to go out.
    if (filled > 0) {
        if (!output.write(buffer.data(), filled))
            return {CopyResult::WriteFailed, copied.inputBytes};
        wrote(std::span<const std::byte>(buffer.data(), filled));
    }
    return copied;
}

}  // namespace kelbrin
