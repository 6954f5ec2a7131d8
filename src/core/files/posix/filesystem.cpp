// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Names in folders on POSIX systems: renames, links, removal, and the flush
// that puts a folder's names on the disk.
#include "files/posix/interrupted.h"
#include "files/systemcalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

namespace kelbrin::platform {

namespace {

// The file system has no such call; another error is an answer.
bool isUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }
bool hasNoHardLinks(int error) { return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace

bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

Support renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
#if defined(__linux__) && defined(SYS_renameat2)
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return Support::Done;
    return isUnsupported(errno) ? Support::Unsupported : Support::Failed;
#else
    (void)from;
    (void)to;
    return Support::Unsupported;
#endif
}

Support link(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::link(from.c_str(), to.c_str()) == 0)
        return Support::Done;
    return hasNoHardLinks(errno) ? Support::Unsupported : Support::Failed;
}

bool remove(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

bool flushFolder(const std::filesystem::path& folder)
{
    const int handle = retryOnInterrupt(
        [&] { return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (handle < 0)
        return false;
    const int result = retryOnInterrupt([&] { return ::fsync(handle); });
    // Some file systems cannot flush a folder on its own, and say so.
    const bool flushed = result == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(handle);
    return flushed;
}

}  // namespace kelbrin::platform
