// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/settleentry.h"

#include "files/digest.h"
#include "files/failurereason.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/pathpieces.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace kelbrin {

namespace {

const Settled AsLeft{Settled::Kind::AsLeft};
const Settled PutBack{Settled::Kind::PutBack};
const Settled Finished{Settled::Kind::Finished};
const Settled ChangedSince{Settled::Kind::ChangedSince};

Settled failedNow() { return {Settled::Kind::Failed, systemFailureReason()}; }

std::optional<std::int64_t> sizeOf(const std::filesystem::path& path)
{
    File file = File::open(path, File::Mode::Read);
    if (!file.isOpen())
        return std::nullopt;
    const std::int64_t size = file.size();
    return size < 0 ? std::nullopt : std::optional(size);
}

std::optional<std::uint64_t> fingerprintAt(const std::filesystem::path& path)
{
    File file = File::open(path, File::Mode::Read);
    return file.isOpen() ? fingerprintOf(file) : std::nullopt;
}

bool isZeros(const std::byte* data, std::size_t size)
{
    return std::all_of(data, data + size, [](std::byte b) { return b == std::byte{0}; });
}

// The bytes a block held before the write, where the journal knows them
// all: those it kept, and zeros past the old end (where a write that grew
// the file left its new length on the disk without its bytes).
std::optional<std::vector<std::byte>> oldBytesOf(const Overwrite& overwrite, std::int64_t from, std::int64_t to)
{
    std::vector<std::byte> bytes(static_cast<std::size_t>(to - from), std::byte{0});
    std::int64_t known = std::max<std::int64_t>(to - std::max(from, overwrite.oldLength), 0);
    for (const Overwrite::Piece& piece : overwrite.oldPieces) {
        const std::int64_t start = std::max(from, piece.offset);
        const std::int64_t end = std::min(to, piece.offset + static_cast<std::int64_t>(piece.bytes.size()));
        if (start >= end)
            continue;
        std::memcpy(bytes.data() + (start - from), piece.bytes.data() + (start - piece.offset),
                    static_cast<std::size_t>(end - start));
        known += end - start;
    }
    if (known != to - from)
        return std::nullopt;
    return bytes;
}

enum class BlockCheck { OldOrNew, ChangedSince, Unreadable };

// Every block the write reached holds its old bytes or its new ones: the
// file is as before, as after, or torn between the two, and nothing else
// has written there since.
BlockCheck checkBlocks(File& file, std::int64_t length, const Overwrite& overwrite)
{
    std::vector<std::byte> found;
    for (const Overwrite::Written& written : overwrite.written) {
        const std::int64_t end = written.offset + written.size;
        std::size_t block = 0;
        for (std::int64_t from = written.offset; from < end; from = blockEnd(from, end), ++block) {
            const std::int64_t to = blockEnd(from, end);
            const std::int64_t present = std::min(to, length);
            if (present <= from)
                continue;
            found.resize(static_cast<std::size_t>(present - from));
            if (file.readAt(from, found.data(), found.size()) != present - from)
                return BlockCheck::Unreadable;
            if (present == to && digestOf(found.data(), found.size()) == written.blockDigests[block])
                continue;
            if (oldBytesOf(overwrite, from, present) != found)
                return BlockCheck::ChangedSince;
        }
    }
    return BlockCheck::OldOrNew;
}

// Whether the file still holds every old byte at its old length: the
// write never reached it, and there is nothing to put back.
std::optional<bool> holdsOldBytes(File& file, std::int64_t length, const Overwrite& overwrite)
{
    if (length != overwrite.oldLength)
        return false;
    std::vector<std::byte> found;
    for (const Overwrite::Piece& piece : overwrite.oldPieces) {
        found.resize(piece.bytes.size());
        if (file.readAt(piece.offset, found.data(), found.size()) != static_cast<std::int64_t>(found.size()))
            return std::nullopt;
        if (found != piece.bytes)
            return false;
    }
    return true;
}

}  // namespace

// A tail that did not reach the disk whole (its length, or blocks of zeros
// where its bytes should be) is cut off again; a file of another length, or
// whose tail holds other bytes, was changed by something else since.
Settled settleGrowth(const std::filesystem::path& folder, const JournalRecord::Growth& growth)
{
    const std::filesystem::path path = folder / pathFromUtf8(growth.name);
    File file = File::openNotFollowing(path, File::Mode::ReadWrite);
    if (!file.isOpen())
        return isLinkName(path) ? ChangedSince : AsLeft;
    const std::int64_t size = file.size();
    if (size < 0)
        return failedNow();
    if (size == growth.oldSize)
        return AsLeft;
    if (size < growth.oldSize || !isLengthBetween(size, growth.oldSize, growth.newSize))
        return ChangedSince;
    std::vector<std::byte> tail(static_cast<std::size_t>(size - growth.oldSize));
    if (file.readAt(growth.oldSize, tail.data(), tail.size()) != static_cast<std::int64_t>(tail.size()))
        return failedNow();
    // One digest for a piece that reaches several blocks: the piece is one
    // block, as journals of earlier versions saw it.
    const bool byBlock = growth.blockDigests.size() == blocksReached(growth.oldSize, growth.newSize - growth.oldSize);
    bool whole = size == growth.newSize;
    std::size_t block = 0;
    for (std::int64_t at = growth.oldSize; at < size; ++block) {
        const std::int64_t end = byBlock ? blockEnd(at, growth.newSize) : growth.newSize;
        const std::byte* data = tail.data() + (at - growth.oldSize);
        const auto length = static_cast<std::size_t>(std::min(end, size) - at);
        at = end;
        if (end <= size && digestOf(data, length) == growth.blockDigests[block])
            continue;
        if (!isZeros(data, length))
            return ChangedSince;
        whole = false;
    }
    if (whole)
        return AsLeft;
    return file.resize(growth.oldSize) && file.flush() ? PutBack : failedNow();
}

// The two windows of a rename that refuses to replace: an empty file that
// held the new name for it, with the file still at its old name; or, where
// the name was taken by a second link, both names on one file. Two files of
// those names otherwise are not what the rename left.
Settled settleRename(const std::filesystem::path& folder, const JournalRecord::Rename& rename)
{
    const std::filesystem::path from = folder / pathFromUtf8(rename.from);
    const std::filesystem::path to = folder / pathFromUtf8(rename.to);
    if (!isExistingFile(from) || !isExistingFile(to))
        return AsLeft;
    if (isSameFile(from, to))
        return removeFile(from) ? Finished : failedNow();
    if (sizeOf(to) == std::int64_t{0})
        return removeFile(to) ? PutBack : failedNow();
    return ChangedSince;
}

// The pair is kept when its second file took its name (the first did so
// before it); otherwise the earlier first file comes back, or a new first
// file without one goes. Where the earlier file was moved aside, the hidden
// name may hold only the empty file that took it; the earlier file is then
// still at its name. A first file that is neither the new one nor the
// earlier one was written since: it stays, and the earlier one stays aside.
Settled settlePair(const std::filesystem::path& folder, const JournalRecord::Pair& pair)
{
    const std::filesystem::path first = folder / pathFromUtf8(pair.first);
    const std::filesystem::path second = folder / pathFromUtf8(pair.second);
    const std::filesystem::path kept = pair.kept.empty() ? std::filesystem::path() : folder / pathFromUtf8(pair.kept);
    const bool keptExists = !kept.empty() && isExistingFile(kept);
    if (fingerprintAt(second) == pair.secondFingerprint) {
        if (!keptExists)
            return AsLeft;
        return removeFile(kept) ? Finished : failedNow();
    }
    const bool firstIsNew = fingerprintAt(first) == pair.firstFingerprint;
    if (!keptExists) {
        if (!pair.kept.empty() || !firstIsNew)
            return AsLeft;
        return removeFile(first) ? PutBack : failedNow();
    }
    if (firstIsNew || !isExistingFile(first))
        return renameReplacing(kept, first) ? PutBack : failedNow();
    if (isSameFile(kept, first) || sizeOf(kept) == std::int64_t{0})
        return removeFile(kept) ? AsLeft : failedNow();
    return ChangedSince;
}

// The old bytes go back where every block the write reached holds its old
// or its new bytes (journals of the first kind knew only the lengths); a
// length other than the old and the new one, or a block that holds neither,
// was written since, and putting old bytes back would undo that.
Settled settleOverwrite(const std::filesystem::path& folder, const Overwrite& overwrite)
{
    const std::filesystem::path path = folder / pathFromUtf8(overwrite.name);
    File file = File::openNotFollowing(path, File::Mode::ReadWrite);
    if (!file.isOpen()) {
        if (isLinkName(path))
            return ChangedSince;
        return isExistingFile(path) ? failedNow() : AsLeft;
    }
    const std::int64_t length = file.size();
    if (length < 0)
        return failedNow();
    if (!isLengthBetween(length, overwrite.oldLength, overwrite.newLength))
        return ChangedSince;
    if (!overwrite.judgedByLength) {
        switch (checkBlocks(file, length, overwrite)) {
        case BlockCheck::OldOrNew: break;
        case BlockCheck::ChangedSince: return ChangedSince;
        case BlockCheck::Unreadable: return failedNow();
        }
    }
    const std::optional<bool> untouched = holdsOldBytes(file, length, overwrite);
    if (!untouched)
        return failedNow();
    if (*untouched)
        return AsLeft;
    for (const Overwrite::Piece& piece : overwrite.oldPieces)
        if (!file.seek(piece.offset) || !file.write(piece.bytes.data(), piece.bytes.size()))
            return failedNow();
    return file.resize(overwrite.oldLength) && file.flush() && file.close() ? PutBack : failedNow();
}

}  // namespace kelbrin
