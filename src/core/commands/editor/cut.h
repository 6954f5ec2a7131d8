// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/editor/editoutput.h"
#include "files/copy.h"

#include <array>
#include <string>
#include <string_view>

namespace kelbrin {

class FilePair;

// What Cut puts after the output base name for its two parts.
inline constexpr std::string_view FirstPartEnding = "1.wav";
inline constexpr std::string_view SecondPartEnding = "2.wav";
inline constexpr std::string_view FirstMp3PartEnding = "1.mp3";
inline constexpr std::string_view SecondMp3PartEnding = "2.mp3";

// Whether Cut cuts File 1 of the pair gaplessly in that style: when asked,
// and always for a stream that is not the standard stream.
bool cutsGapless(const FilePair& pair, EditStyle style);
// The endings of the two parts in that style.
std::array<std::string_view, 2> cutEndings(const FilePair& pair, EditStyle style);

// Cuts File 1 of the pair at the time in `cutText` into two files, the base
// name followed by the endings above. Without Gapless, the standard stream is
// cut at its byte rate: the first part holds the stream up to the cut, the
// second a standard frame start and the rest of the file (a trailing tag
// included). Gapless, the parts are whole frames that play, one after the
// other, exactly as the whole did. MP3 parts carry File 1's ID3v2 and ID3v1
// tags (see CarriedTags). Both are written or neither.
// `progress`, when given, hears of the copies and may stop them.
EditOutcome runCut(FilePair& pair, const std::string& baseName, std::string_view cutText, CopyBuffer& buffer,
                   Progress* progress = nullptr, EditReach reach = EditReach::Write, EditStyle style = {});

}  // namespace kelbrin
