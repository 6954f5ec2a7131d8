// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/journalrecord.h"

#include <optional>
#include <string_view>

namespace kelbrin {

// Journals of the two versions before this one, still found in folders where
// a run of one was killed. Intent records hold growths, renames and pairs
// in the journal's own line form, in one section; overwrite records are
// binary.
inline constexpr std::string_view OlderIntentRecordStart = "kelbrin intent record 1\n";

// The files of an overwrite record; an empty record for one that was cut
// short, and nullopt for bytes that are no overwrite record.
std::optional<JournalRecord> parseOlderOverwriteRecord(std::string_view bytes);

}  // namespace kelbrin
