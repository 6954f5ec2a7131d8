// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/fileoutcome.h"
#include "commands/tag/taginputs.h"
#include "cli/options.h"
#include "cli/worklist.h"

#include <string>
#include <vector>

namespace kelbrin::cli {

// What a batch command would do with one folder's files: which outputs it
// would write or replace, which tags it would write (read as Set Tag reads
// them), which names it would change, and the refusals the commands make
// before they write. A done plan's line says what would be done; nothing
// is written, created or renamed.
struct FolderInputs {
    std::string artist;  // Create .m3u's Artist field
    TagInputs tag;       // Set Tag's fields
};
struct FolderPlan {
    std::vector<FileOutcome> files;      // one for each file, in order
    std::vector<FileOutcome> playlists;  // what Create .m3u writes for all of them
};
FolderPlan planFolder(const Invocation& invocation, const FolderWork& work, const FolderInputs& inputs);

// "Would write" or "Would replace", as the file of that name exists or not.
std::string plannedOutput(const std::filesystem::path& path, const std::string& name);

}  // namespace kelbrin::cli
