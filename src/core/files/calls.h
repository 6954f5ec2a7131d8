// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/systemcalls.h"

// The system calls as the file layer makes them: each asks the fault hook
// (faults.h) first, with the call named beside it, and fails as the hook
// says. This is the one place that asks it, for every platform; the rest of
// the layer calls the system only through here, but for the calls that no
// test needs broken (identity, attributes, the raw clean-ups after a
// failure).
namespace kelbrin::calls {

using platform::Handle;
using platform::Naming;
using platform::Support;

using platform::FinalLink;
using platform::FolderHandle;

Handle openExisting(const std::filesystem::path& path, File::Mode mode, FinalLink link = FinalLink::Followed);  // Open
Handle createNew(const std::filesystem::path& path);                      // Open
// Read. Short: half the bytes asked for.
std::int64_t read(Handle handle, std::byte* data, std::size_t size);
std::int64_t readAt(Handle handle, std::int64_t offset, std::byte* data, std::size_t size);
// Write. Short: half the bytes land, then the write fails, as on a full disk.
bool write(Handle handle, const std::byte* data, std::size_t size);
bool seek(Handle handle, std::int64_t offset);     // Seek
std::int64_t size(Handle handle);                  // Size
bool resize(Handle handle, std::int64_t length);   // Resize
bool flush(Handle handle);                         // Flush
// Close: the file is closed all the same, and data count as lost.
bool close(Handle handle);

// CreateTemporary; a file without a name where the system makes one, unless
// CreateUnnamed fails (as where it cannot), else one under a hidden name,
// which `hidden` receives.
Handle createTemporary(const std::filesystem::path& folder, std::filesystem::path& hidden);
Naming nameUnnamed(Handle handle, const std::filesystem::path& path);  // Rename

bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);  // Rename
// Rename; NoReplaceRename: Unsupported, as on a file system without this rename.
Support renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Link: Unsupported, as on a file system without hard links.
Support link(const std::filesystem::path& from, const std::filesystem::path& to);
bool remove(const std::filesystem::path& path);            // Remove
bool flushFolder(const std::filesystem::path& folder);     // Flush

FolderHandle openFolder(const std::filesystem::path& path);  // OpenFolder
FolderHandle openFolderBelow(FolderHandle folder, const std::filesystem::path& path,
                             const std::filesystem::path& name);  // OpenFolder
FolderHandle openParentFolder(FolderHandle folder, const std::filesystem::path& path);  // OpenFolder

}  // namespace kelbrin::calls
