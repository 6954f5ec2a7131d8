// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/fileoutcome.h"
#include "files/file.h"
#include "files/journal.h"
#include "files/journalrecord.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace kelbrin {

// A file whose tags are to be written over in place: its ID3v2 tag within
// the room it has, and its ID3v1 record. The old bytes are kept aside
// in the group's journal before the first new byte is written.
struct InPlaceTag {
    File file;
    std::filesystem::path folder;
    Overwrite old;                                // name, lengths, old bytes
    std::vector<Overwrite::Piece> newPieces;      // at the same offsets
};

// The bytes of `after` that differ from `before` (same size), as one piece
// at the offset `base`; none when nothing differs.
std::vector<Overwrite::Piece> changedPiece(std::int64_t base, std::span<const std::byte> before,
                                           std::span<const std::byte> after);

// Writes a group of such files of one folder: their old bytes go into the
// group's journal first, then their new bytes, then each is flushed; the
// journal goes with the rest of the group. A file that fails gets its old
// bytes back. The outcomes of the files that failed.
std::vector<FileOutcome> writeInPlaceTags(std::vector<InPlaceTag>& tags, Journal& journal);

}  // namespace kelbrin
