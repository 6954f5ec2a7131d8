// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into kelbrin-cli by a test (LD_PRELOAD): a disk that takes every
// write and every new name, but reports an error (EIO) whenever a folder is
// flushed. Flushes of files go through: the failure comes after the names.
#include <cerrno>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int fsync(int handle)
{
    struct stat status {};
    if (::fstat(handle, &status) == 0 && S_ISDIR(status.st_mode)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fsync, handle));
}
