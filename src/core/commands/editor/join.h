#pragma once

#include "commands/editor/editoutput.h"
#include "files/copy.h"

#include <string>
#include <string_view>

namespace kelbrin {

class FilePair;

// What Join puts after the output base name.
inline constexpr std::string_view JoinedEnding = ".wav";

// Joins the pair in the order shown into the wrapped file named by the base
// name followed by ".wav": File 1's stream without its tag, then File 2's
// stream from its seventh byte on (its tag included). With `adjust` File 2
// overlaps the end of File 1's stream, and the status log says so.
// `progress`, when given, hears of the copies and may stop them.
EditOutcome runJoin(FilePair& pair, const std::string& baseName, bool adjust, CopyBuffer& buffer,
                    Progress* progress = nullptr, EditReach reach = EditReach::Write);

}  // namespace kelbrin
