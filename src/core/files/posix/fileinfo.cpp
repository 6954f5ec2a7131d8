// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What filesystem.h asks about files, on POSIX systems.
#include "files/filesystem.h"

#include <sys/stat.h>

namespace kelbrin {

// Answers questions about paths with fresh stat calls. All but identityOfName() follow symbolic
// links, so they speak of the file a link leads to. A failed stat gives false or no identity, so
// false from isReadOnly() may also mean that the path could not be reached.
bool isExistingFile(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isReadOnly(const std::filesystem::path& path)
{
    struct stat info {};
    // Only the owner's bit counts: 0444 is read-only, 0644 is not.
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat infoA {};
    struct stat infoB {};
    // Inode numbers repeat across devices, so both must match; two hard links to one file count as
    // the same.
    return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0
        && infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> identityOfName(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace kelbrin
