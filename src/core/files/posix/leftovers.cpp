// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden files of killed runs, on POSIX systems: which may go, and which
// may be taken over.
#include "files/filesystem.h"
#include "files/posix/interrupted.h"
#include "files/posix/process.h"
#include "files/temporaryname.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelbrin {

bool removeIfStaleTemporary(const std::filesystem::path& folder, const std::string& name)
{
    // Another computer's process numbers mean nothing here; its journals are
    // undone by the recovery, not removed.
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || !parsed->madeHere() || parsed->journal || !platform::hasEnded(parsed->process, parsed->start))
        return false;
    const std::filesystem::path path = folder / name;
    const int handle = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0)
        return false;
    struct stat info {};
    // A file kept aside is left alone when the name is its only one: it is
    // then the only copy of a file the user had.
    const bool removable = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode)
                        && (!parsed->keptAside || info.st_nlink > 1) && platform::lockWhole(handle);
    const bool removed = removable && ::unlink(path.c_str()) == 0;
    ::close(handle);
    return removed;
}

bool hasEnded(const TemporaryName& owner) { return platform::hasEnded(owner.process, owner.start); }

File takeAbandoned(const std::filesystem::path& path, const TemporaryName& owner)
{
    if (!platform::hasEnded(owner.process, owner.start))
        return File();
    const int handle = platform::retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); });
    if (handle < 0)
        return File();
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || !platform::lockWhole(handle)) {
        ::close(handle);
        return File();
    }
    return File(handle);
}

}  // namespace kelbrin
