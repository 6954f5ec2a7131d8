// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

// What follows the process and computer in an overwrite record's hidden name.
inline constexpr std::string_view OverwriteRecordMark = "overwrite-";

// Bytes of a file about to be written over in place, kept so that a power
// cut or a kill in the middle of the write can be undone.
struct Overwrite {
    struct Piece {
        std::int64_t offset = 0;
        std::vector<std::byte> bytes;
    };
    // Where the new bytes go, known by a digest of each block of the file
    // they reach (see blockDigestsOf), so that the recovery can tell the
    // write's own bytes from bytes written since.
    struct Written {
        std::int64_t offset = 0;
        std::int64_t size = 0;
        std::vector<std::uint64_t> blockDigests;
    };
    std::string name;                // in the record's folder
    std::int64_t oldLength = 0;
    std::int64_t newLength = 0;
    std::vector<Piece> oldPieces;    // what the new bytes go over
    std::vector<Written> written;
};

// The new bytes at the offsets of `pieces`, as a record notes them.
std::vector<Overwrite::Written> writtenAs(const std::vector<Overwrite::Piece>& pieces);

// A hidden file in the folder that holds the old bytes of a group of files
// while they are written over. It is whole and on the disk before the first
// file is touched (one cut short lacks its end and counts for nothing), and
// goes once every file of the group is on the disk again. One that a process left behind when it
// ended is found by the next listing of its folder, which gives each of its
// files back its old bytes (see recoverOverwriteRecord): a file is then as
// before the write or, where the record went, as after it, never a mix.
class OverwriteRecord {
public:
    OverwriteRecord() = default;
    ~OverwriteRecord() { remove(); }
    OverwriteRecord(const OverwriteRecord&) = delete;
    OverwriteRecord& operator=(const OverwriteRecord&) = delete;

    // False when the record could not be put on the disk; nothing is left then.
    bool write(const std::filesystem::path& folder, const std::vector<Overwrite>& files);
    // The files are on the disk: the record goes.
    void remove();

private:
    File file_;
    std::filesystem::path path_;
};

// Whether `name` is the hidden name of such a record: the leftovers'
// cleaning leaves it to the recovery below.
bool isOverwriteRecordName(std::string_view name);

// Called for each hidden name met while listing `folder`: when `name` is an
// overwrite record of a process of this computer that has ended, its files
// get their old bytes back and the record goes. A file that has been changed
// since (a length other than the old and the new one, or a block that holds
// neither its old nor its new bytes) is left as it is, and its name goes to
// `changedSince`: putting old bytes back would undo a later change. True
// when `name` was such a record.
bool recoverOverwriteRecord(const std::filesystem::path& folder, const std::string& name,
                            std::vector<std::string>& changedSince);

}  // namespace kelbrin
