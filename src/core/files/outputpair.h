// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/journalcommand.h"
#include "files/outputfile.h"
#include "files/reason.h"

namespace kelbrin {

// Puts two complete outputs in place as one: either both final names get
// their new files, or both keep what they had. Only when undoing the first
// fails too does the first name keep its new file alone (FirstNotRestored);
// an earlier file there then waits under a hidden name in the same folder.
// NotConfirmed: both are in place, but the disk reported an error while
// taking their names (see Commit::Kind::NotConfirmed).
enum class PairCommit { Done, FirstFailed, SecondFailed, FirstNotRestored, NotConfirmed };

// `reason` receives the system's reason for a failure, read before anything
// was undone.
// `command` names the pair's maker in the journal that covers the renames.
PairCommit commitBoth(OutputFile& first, OutputFile& second, JournalCommand command, FailureReason* reason = nullptr);

}  // namespace kelbrin
