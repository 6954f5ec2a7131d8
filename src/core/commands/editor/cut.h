#pragma once

#include "commands/editor/editoutput.h"
#include "files/copy.h"

#include <string>
#include <string_view>

namespace kelbrin {

class FilePair;

// What Cut puts after the output base name for its two parts.
inline constexpr std::string_view FirstPartEnding = "1.wav";
inline constexpr std::string_view SecondPartEnding = "2.wav";

// Cuts File 1 of the pair at the time in `cutText` into two wrapped files,
// the base name followed by "1.wav" and "2.wav": the first holds the stream
// up to the cut, the second a standard frame start and the rest of the file
// (a trailing tag included). Both are written or neither.
// `progress`, when given, hears of the copies and may stop them.
EditOutcome runCut(FilePair& pair, const std::string& baseName, std::string_view cutText, CopyBuffer& buffer,
                   Progress* progress = nullptr, EditReach reach = EditReach::Write);

}  // namespace kelbrin
