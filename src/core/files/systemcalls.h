// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"
#include "files/openfolder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

// The handful of raw calls that the file layer needs of the operating
// system, one set per platform (posix/, windows/), each file of it holding
// one concern. Nothing here asks the fault hook: the layer reaches these
// through calls.h, which does, once for every platform. A call given
// NoHandle fails without asking the system.
namespace kelbrin::platform {

// An open file as the system numbers it (on Windows, the C run-time's
// descriptor of the handle).
using Handle = int;
inline constexpr Handle NoHandle = -1;

// What a call that a file system may lack came to.
enum class Support { Done, Failed, Unsupported };

// What giving a file a name came to.
enum class Naming { Done, Taken, Failed };

// Whether a link in the last place of a name is followed to what it leads to.
enum class FinalLink { Followed, Refused };

// --- An open file (openfile.cpp) ---------------------------------------------

// An existing ordinary file; never creates one, and never opens a folder or
// a device.
Handle openExisting(const std::filesystem::path& path, File::Mode mode, FinalLink link);
// A new file under a name that nothing has, marked as written by this
// process for as long as it is open.
Handle createNew(const std::filesystem::path& path);
// One read: the count, 0 at the end, -1 on an error.
std::int64_t read(Handle handle, std::byte* data, std::size_t size);
// One read from `offset`: the count, 0 at the end, -1 on an error.
std::int64_t readAt(Handle handle, std::int64_t offset, std::byte* data, std::size_t size);
// Writes all `size` bytes, or fails with part of them written.
bool write(Handle handle, const std::byte* data, std::size_t size);
bool seek(Handle handle, std::int64_t offset);
std::int64_t size(Handle handle);
bool resize(Handle handle, std::int64_t length);
void startWriteOut(Handle handle);
bool flush(Handle handle);
std::optional<FileIdentity> identity(Handle handle);
bool close(Handle handle);

// --- Temporary files (temporaryfile.cpp) --------------------------------------

// Files without a name can be made here and given one later.
bool canCreateUnnamed();
Handle createUnnamed(const std::filesystem::path& folder);
// A new file in `folder` under a hidden name of this process (see
// temporaryname.h), which `created` receives.
Handle createHidden(const std::filesystem::path& folder, std::filesystem::path& created);
// A hidden name of this process in `folder` that nothing had a moment ago.
std::filesystem::path newHiddenName(const std::filesystem::path& folder);
// Gives a file without a name the name `path`, unless something has it.
Naming nameUnnamed(Handle handle, const std::filesystem::path& path);
// The file about to take the place of the one at `earlier` takes over what
// set that one apart (owner, mode, access lists), as far as the process may.
void takeOverAttributes(Handle handle, const std::filesystem::path& earlier);

// --- Folders held open (folders.cpp) -------------------------------------------

// On POSIX the folder's descriptor, on Windows its handle.
using FolderHandle = std::intptr_t;
inline constexpr FolderHandle NoFolder = -1;

// The folder at `path`, links followed.
FolderHandle openFolder(const std::filesystem::path& path);
// The folder `name` of `folder` (reached by `path`), never through a link.
FolderHandle openFolderBelow(FolderHandle folder, const std::filesystem::path& path, const std::filesystem::path& name);
// The folder that holds `folder` (reached by `path`).
FolderHandle openParentFolder(FolderHandle folder, const std::filesystem::path& path);
std::optional<FileIdentity> folderIdentity(FolderHandle folder);
// What `name` of `folder` is now, a link not followed; nullopt when nothing
// has the name or the system cannot tell.
std::optional<FileIdentity> identityBelow(FolderHandle folder, const std::filesystem::path& path,
                                          const std::filesystem::path& name);
// Every name of `folder` but "." and "..", with what it is.
bool readFolder(FolderHandle folder, const std::filesystem::path& path, std::vector<FolderEntry>& entries);
void closeFolder(FolderHandle folder);

// --- Names in folders (filesystem.cpp) -----------------------------------------

// Replaces a file called `to` in one step.
bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// Fails when something is called `to`; Unsupported where the file system
// cannot refuse in one step.
Support renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// A second name; fails when something is called `to`.
Support link(const std::filesystem::path& from, const std::filesystem::path& to);
bool remove(const std::filesystem::path& path);
bool flushFolder(const std::filesystem::path& folder);

// --- The reason of the last failure (failurereason.cpp) -------------------------

int lastError();
void setLastError(int code);

}  // namespace kelbrin::platform
