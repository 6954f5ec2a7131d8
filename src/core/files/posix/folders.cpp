// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Folders held open on POSIX systems: a walk opens each folder relative to
// the one above it with O_NOFOLLOW, and lists it through its descriptor.
#include "files/posix/interrupted.h"
#include "files/systemcalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelbrin::platform {

namespace {

// Walks folder trees by descriptor rather than by path. openFolder() gives the starting handle,
// and the steps down and up open relative to a handle already held, so renaming a folder higher up
// does not divert them. readFolder() lists a handle and describes each name relative to it. The
// caller closes every handle it got with closeFolder().
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

FolderEntry::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FolderEntry::Kind::File;
    if (S_ISDIR(mode))
        return FolderEntry::Kind::Folder;
    if (S_ISLNK(mode))
        return FolderEntry::Kind::Link;
    return FolderEntry::Kind::Other;
}

FileIdentity identityFrom(const struct stat& info)
{
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// What the name is, and for a link what it leads to.
FolderEntry describe(int folder, const char* name)
{
    FolderEntry entry;
    entry.name = name;
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // A name that vanished since it was listed still yields an entry, with the error in place
        // of kind and identity.
        entry.error = errno;
        return entry;
    }
    entry.kind = kindOf(info.st_mode);
    entry.identity = identityFrom(info);
    if (entry.kind != FolderEntry::Kind::Link)
        return entry;
    struct stat target {};
    // For a link that leads nowhere, kind and identity still describe the link, and only the error
    // tells that its target was not reached.
    if (::fstatat(folder, name, &target, 0) == 0)
        entry.target = kindOf(target.st_mode);
    else
        entry.error = errno;
    return entry;
}

bool isDotOrDotDot(const char* name)
{
    // Matches "." and "..", but not ".a" or "...".
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

FolderHandle openFolder(const std::filesystem::path& path)
{
    return retryOnInterrupt([&] { return ::open(path.empty() ? "." : path.c_str(), FolderFlags); });
}

FolderHandle openFolderBelow(FolderHandle folder, const std::filesystem::path&, const std::filesystem::path& name)
{
    if (folder == NoFolder)
        return NoFolder;
    return retryOnInterrupt(
        [&] { return ::openat(static_cast<int>(folder), name.c_str(), FolderFlags | O_NOFOLLOW); });
}

FolderHandle openParentFolder(FolderHandle folder, const std::filesystem::path&)
{
    if (folder == NoFolder)
        return NoFolder;
    // At the root, ".." opens the root again instead of failing.
    return retryOnInterrupt([&] { return ::openat(static_cast<int>(folder), "..", FolderFlags); });
}

std::optional<FileIdentity> folderIdentity(FolderHandle folder)
{
    struct stat info {};
    if (folder == NoFolder || ::fstat(static_cast<int>(folder), &info) != 0)
        return std::nullopt;
    return identityFrom(info);
}

std::optional<FileIdentity> identityBelow(FolderHandle folder, const std::filesystem::path&,
                                          const std::filesystem::path& name)
{
    struct stat info {};
    if (folder == NoFolder || ::fstatat(static_cast<int>(folder), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return identityFrom(info);
}

// Appends to what entries already holds; after a failure partway, the names read so far remain in
// it.
bool readFolder(FolderHandle folder, const std::filesystem::path&, std::vector<FolderEntry>& entries)
{
    if (folder == NoFolder)
        return false;
    // The stream takes a descriptor of its own, which it closes; the folder's
    // stays open for the folders below.
    const int own = ::fcntl(static_cast<int>(folder), F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    // The duplicate shares its read position with the folder's descriptor, so without the rewind a
    // second listing would start where the first one ended.
    DIR* const stream = ::fdopendir(own);
    if (stream == nullptr) {
        ::close(own);
        return false;
    }
    ::rewinddir(stream);
    bool complete = true;
    while (true) {
        // readdir() returns null both at the end and on failure, and only errno tells them apart.
        // It is cleared in each round because describe() may have left an error there, such as
        // ENOENT from a broken link.
        errno = 0;
        const dirent* const found = ::readdir(stream);
        if (found == nullptr) {
            complete = errno == 0;
            break;
        }
        if (!isDotOrDotDot(found->d_name))
            entries.push_back(describe(static_cast<int>(folder), found->d_name));
    }
    // closedir() may change errno, and the caller needs the one that readdir() left.
    const int error = errno;
    ::closedir(stream);
    errno = error;
    return complete;
}

void closeFolder(FolderHandle folder)
{
    if (folder != NoFolder)
        ::close(static_cast<int>(folder));
}

}  // namespace kelbrin::platform
