// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the standard library cannot say about files in a portable way.
namespace kelbrin {

// An ordinary file (not a folder) exists at `path`, following links.
bool isExistingFile(const std::filesystem::path& path);

// The owner has no write right. Looks at the permission bits rather than
// asking the system, since the program may run as root, for whom every file
// is writable.
bool isReadOnly(const std::filesystem::path& path);

// Both names lead to the same file (same device and inode), also through links.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Renames `from` to `to` only when nothing is called `to` yet.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to`, replacing a file called `to` in one step.
bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The name `path` is a symbolic link (whatever it leads to).
bool isLinkName(const std::filesystem::path& path);

// The identity of the file that `path` leads to, following links.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path);
// The identity of what `path` names itself: of a link, the link's own.
std::optional<FileIdentity> identityOfName(const std::filesystem::path& path);

// Waits until the names in `folder` (a rename, a new file) are on the disk.
bool flushFolder(const std::filesystem::path& folder);

// A hidden temporary file whose name says it belongs to a process that no
// longer runs, and that nobody holds open for writing, is removed. Called
// for each hidden name met while listing a folder; true when `name` was
// such a file.
bool removeIfStaleTemporary(const std::filesystem::path& folder, const std::string& name);

// Whether the process that made a hidden name no longer runs (defined by
// the platform's file layer).
bool hasEnded(const TemporaryName& owner);

// The hidden file `path`, named by a process of this computer (`owner`),
// when that process no longer runs and nobody holds the file open for
// writing: open for reading and writing and held, so that no other run takes
// it too. A closed file otherwise.
File takeAbandoned(const std::filesystem::path& path, const TemporaryName& owner);

// Deletes the file (never a folder) called `path`.
bool removeFile(const std::filesystem::path& path);

// Names as the user interface holds them (UTF-8) and as the file system does.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

// A name as other programs of the system read it from a text file such as a
// playlist: its bytes on POSIX, the ANSI code page on Windows.
std::string narrowName(const std::filesystem::path& name);

}  // namespace kelbrin
