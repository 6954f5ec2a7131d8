// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"
#include "files/windows/win32.h"

#include <filesystem>

namespace kelbrin::platform {

// What the system knows of the file or folder that `path` leads to, links
// followed unless `followLinks` is false. Opening asks for no access right,
// so that a file another program holds open still answers.
bool informationOf(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info, bool followLinks = true);

FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& info);

// The open file or folder is a reparse point; a link or a junction, which
// name another file or folder, is one that counts as a link.
bool isReparsePoint(HANDLE handle);
bool isLink(HANDLE handle);
// The same of what a folder's listing says of a name.
bool isLinkTag(DWORD attributes, DWORD reparseTag);

}  // namespace kelbrin::platform
