// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/journalcommand.h"
#include "files/reason.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelbrin {

// What recovering a folder did about the journals and temporary files that
// killed runs of this computer left there. Names are those of the folder.
struct RecoveryReport {
    // One interrupted command whose journal was settled, where that changed
    // a file.
    struct Run {
        JournalCommand command = JournalCommand::Unnamed;
        // Brought back to as they were before the command.
        std::vector<std::string> putBack{};
        // Brought to as the command leaves them (a rename completed, a
        // kept-aside file that the command's outputs replace removed).
        std::vector<std::string> finished{};
    };
    // A file that recovery had to change and could not: its journal stays,
    // and the next recovery of the folder tries again.
    struct NotPutBack {
        std::string name;
        FailureReason reason;
    };

    std::vector<Run> runs{};
    // Changed by something else since the command wrote them: putting them
    // back would undo that change, so they stay as they are.
    std::vector<std::string> leftAsTheyAre{};
    std::vector<NotPutBack> notPutBack{};
    // Hidden temporary files of ended runs that went, unseen by any listing.
    int removed = 0;

    // Whether the report holds anything a user is told.
    bool saysAnything() const { return !runs.empty() || !leftAsTheyAre.empty() || !notPutBack.empty(); }
};

// Settles every journal that an ended process of this computer left in
// `folder` (never another computer's, nor one whose writer still runs):
// each file it names is brought to as it was before the command or as the
// command leaves it, unless something changed it since; then removes the
// ended runs' temporary files. Called before a command writes in a folder,
// and by the window when it opens or re-reads one; never by a listing or a
// command that only reads.
RecoveryReport recoverFolder(const std::filesystem::path& folder);

}  // namespace kelbrin
