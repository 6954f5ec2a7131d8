// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"
#include "files/journalrecord.h"

#include <cstdint>
#include <filesystem>

namespace kelbrin {

// A journal on the disk for as long as this object holds it: a hidden file
// of the folder, whole and with its name on the disk before the first change
// it announces, and gone once every change is. A program killed, or a power
// cut, in between leaves it; recoverFolder then brings every file it names
// to as it was or as the group leaves it. Held open all the while, so that
// no recovery takes it for one whose writer has ended.
class Journal {
public:
    Journal() = default;
    ~Journal() { finish(); }
    Journal(Journal&& other) noexcept;
    Journal& operator=(Journal&& other) noexcept;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Writes `record` into `folder` and waits until it and its name are on
    // the disk. False when that failed; nothing is left then.
    bool write(const std::filesystem::path& folder, const JournalRecord& record);
    // Notes further changes of the same group, on the disk before it
    // returns; writes the journal where none stands yet. False when that
    // failed: what was noted before still holds.
    bool add(const std::filesystem::path& folder, const JournalRecord& more);
    bool isWritten() const { return !path_.empty(); }
    // The changes are on the disk: the journal goes.
    void finish();
    // The changes could not be undone: the journal stays for the recovery
    // of the folder after this process has ended.
    void leave();
    // The journal replaces `older`, a journal of the same folder, under its
    // name, and stays there as leave() leaves it; the old one stays where
    // that fails.
    bool takeNameOf(const std::filesystem::path& older);

private:
    File file_;
    std::filesystem::path path_;
    // The bytes on the disk, all of them whole sections.
    std::int64_t size_ = 0;
    // Once gone, such a journal must not come back with a power cut: its
    // recovery would give old bytes back over the new ones.
    bool undoesAlways_ = false;
    // An addition that failed and could not be taken off again: any later
    // one would stand behind a section cut short, and count for nothing.
    bool stuck_ = false;
};

}  // namespace kelbrin
