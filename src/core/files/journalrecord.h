// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"
#include "files/journalcommand.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

// Bytes of a file about to be written over in place, kept so that a power
// cut or a kill in the middle of the write can be undone.
struct Overwrite {
    struct Piece {
        std::int64_t offset = 0;
        std::vector<std::byte> bytes;
    };
    // Where the new bytes go, known by a digest of each block of the file
    // they reach (see blockDigestsOf), so that recovery can tell the write's
    // own bytes from bytes written since.
    struct Written {
        std::int64_t offset = 0;
        std::int64_t size = 0;
        std::vector<std::uint64_t> blockDigests;
    };
    std::string name;                // in the journal's folder
    std::int64_t oldLength = 0;
    std::int64_t newLength = 0;
    std::vector<Piece> oldPieces;    // what the new bytes go over
    std::vector<Written> written;
    // The first records of this kind noted no digests: their files are
    // judged by their length alone.
    bool judgedByLength = false;
};

// The new bytes at the offsets of `pieces`, as a journal notes them.
std::vector<Overwrite::Written> writtenAs(const std::vector<Overwrite::Piece>& pieces);

// What a group of changes in one folder is about to do, written to a hidden
// file of that folder (see Journal) before the first change and removed once
// every change is on the disk. Names are those of the journal's folder.
struct JournalRecord {
    // A file grows from `oldSize` to `newSize` bytes by an appended piece,
    // known by the digest of each block of the file it reaches (records of
    // earlier versions hold one digest of the whole piece). A file whose new
    // length reached the disk before its new bytes did holds zeros there.
    struct Growth {
        std::string name;
        std::int64_t oldSize = 0;
        std::int64_t newSize = 0;
        std::vector<std::uint64_t> blockDigests;
    };
    // A file is renamed to a name that nothing had. Where the file system
    // takes the name by creating an empty file first, that empty file may
    // stay behind.
    struct Rename {
        std::string from;
        std::string to;
    };
    // Two new files take the names `first` and `second`, one after the
    // other; what stood at `first` waits under `kept` (empty when nothing
    // stood there) until both are in place. Each new file is known by its
    // fingerprint (see fingerprintOf).
    struct Pair {
        std::string first;
        std::string kept;
        std::string second;
        std::uint64_t firstFingerprint = 0;
        std::uint64_t secondFingerprint = 0;
    };

    JournalCommand command = JournalCommand::Unnamed;
    std::vector<Growth> growths;
    std::vector<Rename> renames;
    std::vector<Pair> pairs;
    std::vector<Overwrite> overwrites;

    bool empty() const { return growths.empty() && renames.empty() && pairs.empty() && overwrites.empty(); }
    // Entries that recovery undoes whatever the file holds (old bytes go
    // back): a journal that holds them must not come back once it is gone.
    bool undoesAlways() const { return !overwrites.empty(); }
    // The entries of `more`, noted after those already here.
    void add(JournalRecord&& more);
};

// The journal's first section; `renderMore` a further one, appended to the
// file for changes planned later in the same group.
std::string renderJournal(const JournalRecord& record);
std::string renderMore(const JournalRecord& record);

// A journal as read back: its sections up to the first that is not whole
// (its writer stopped before it was on the disk, and so before any change
// it announces). Also reads the records of the two earlier versions (intent
// records and overwrite records). Nullopt for a file that is none of ours,
// or names a file outside its folder.
std::optional<JournalRecord> parseJournal(std::string_view bytes);

// A file's fingerprint: its length with the digest of its first and last
// few KiB. Enough to tell a new output from whatever had its name before.
std::optional<std::uint64_t> fingerprintOf(File& file);

}  // namespace kelbrin
