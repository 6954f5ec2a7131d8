// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/journalrecord.h"
#include "files/reason.h"

#include <filesystem>

namespace kelbrin {

// What recovery made of one file of an interrupted run's journal.
struct Settled {
    enum class Kind {
        AsLeft,        // as before or as the run leaves it, untouched now
        PutBack,       // brought back to as it was before the run
        Finished,      // brought to as the run leaves it
        ChangedSince,  // something else changed it since: left as it is
        Failed,        // had to change, and could not: its journal stays
    };
    Kind kind = Kind::AsLeft;
    FailureReason reason{};
};

// Each entry of a journal, in `folder`. Names lead to files of that folder
// only, never through a link that someone put there since: a journal is a
// file that others may have written.
Settled settleGrowth(const std::filesystem::path& folder, const JournalRecord::Growth& growth);
Settled settleRename(const std::filesystem::path& folder, const JournalRecord::Rename& rename);
Settled settlePair(const std::filesystem::path& folder, const JournalRecord::Pair& pair);
Settled settleOverwrite(const std::filesystem::path& folder, const Overwrite& overwrite);

}  // namespace kelbrin
