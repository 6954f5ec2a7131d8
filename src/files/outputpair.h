#pragma once

#include "files/outputfile.h"

namespace kelbrin {

// Puts two complete outputs in place as one: either both final names get
// their new files, or both keep what they had.
enum class PairCommit { Done, FirstFailed, SecondFailed };

PairCommit commitBoth(OutputFile& first, OutputFile& second);

}  // namespace kelbrin
