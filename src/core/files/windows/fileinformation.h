#pragma once

#include "files/file.h"
#include "files/windows/win32.h"

#include <filesystem>

namespace kelbrin::platform {

// What the system knows of the file or folder that `path` leads to, links
// followed. Opening asks for no access right, so that a file another program
// holds open still answers.
bool informationOf(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info);

FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& info);

}  // namespace kelbrin::platform
