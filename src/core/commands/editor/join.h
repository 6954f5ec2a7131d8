// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/editor/editoutput.h"
#include "files/copy.h"

#include <string>
#include <string_view>

namespace kelbrin {

class FilePair;

// What Join puts after the output base name.
inline constexpr std::string_view JoinedEnding = WaveEnding;

// Whether Join joins the pair gaplessly in that style: when asked, and
// always unless both are the standard stream.
bool joinsGapless(const FilePair& pair, EditStyle style);
// The output's ending in that style.
std::string_view joinedEnding(const FilePair& pair, EditStyle style);

// Joins the pair in the order shown into the file named by the base name
// followed by its ending. Without Gapless, byte for byte: File 1's stream
// without its tag, then File 2's stream from its seventh byte on (its tag
// included); with `adjust` File 2 overlaps the end of File 1's stream, and
// the status log says so. Gapless, frame by frame: File 1's frames, then
// File 2's without its header frame and tags (and without the frames the two
// parts of a gapless cut share), under one header that states File 1's
// delay and File 2's padding. An MP3 output carries File 1's ID3v2 and ID3v1
// tags in place of File 2's (see CarriedTags).
// `progress`, when given, hears of the copies and may stop them.
EditOutcome runJoin(FilePair& pair, const std::string& baseName, bool adjust, CopyBuffer& buffer,
                    Progress* progress = nullptr, EditReach reach = EditReach::Write, EditStyle style = {});

}  // namespace kelbrin
