#pragma once

#include "batch/fileoutcome.h"
#include "cli/options.h"
#include "cli/worklist.h"

#include <string>
#include <vector>

namespace kelbrin::cli {

// What a batch command would do with one folder's files, found out by names
// and permissions alone: which outputs it would write or replace, which
// names it would change, and the refusals that can be told without reading
// a file. Nothing is written, created or renamed.
std::vector<FileOutcome> planFolder(const Invocation& invocation, const FolderWork& work, const std::string& artist);

// "Would write" or "Would replace", as the file of that name exists or not.
std::string plannedOutput(const std::filesystem::path& path, const std::string& name);

}  // namespace kelbrin::cli
