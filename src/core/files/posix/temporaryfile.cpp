// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files on POSIX systems: without a name where the file system
// allows it (linked into place through /proc), else under a hidden name.
#include "files/posix/interrupted.h"
#include "files/posix/process.h"
#include "files/systemcalls.h"
#include "files/temporaryname.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace kelbrin::platform {

namespace {

constexpr int HiddenNameAttempts = 64;
constexpr int RandomNameLength = 8;

std::string randomPart()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    std::string part(RandomNameLength, ' ');
    for (char& letter : part)
        letter = Letters[pick(generator)];
    return part;
}

std::string procPathOf(int handle) { return "/proc/self/fd/" + std::to_string(handle); }

mode_t ordinaryFileMode()
{
    // The mask can only be read by setting it, and nothing here changes it,
    // so it is read once.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return 0666 & ~mask;
}

}  // namespace

std::filesystem::path newHiddenName(const std::filesystem::path& folder)
{
    // The start is made afresh each time: a process that forks must not
    // hand its number on.
    return folder / (temporaryNameStart(currentProcess()) + randomPart());
}

bool canCreateUnnamed()
{
#ifdef O_TMPFILE
    // Files without a name are linked into place through /proc; without it
    // they would have no way to a name.
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
#else
    return false;
#endif
}

Handle createUnnamed(const std::filesystem::path& folder)
{
#ifdef O_TMPFILE
    const int handle =
        retryOnInterrupt([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
    return handle < 0 ? NoHandle : handle;
#else
    (void)folder;
    return NoHandle;
#endif
}

Handle createHidden(const std::filesystem::path& folder, std::filesystem::path& created)
{
    for (int attempt = 0; attempt < HiddenNameAttempts; ++attempt) {
        const std::filesystem::path path = newHiddenName(folder);
        const int handle = retryOnInterrupt(
            [&] { return ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666); });
        if (handle < 0 && errno == EEXIST)
            continue;
        if (handle < 0)
            return NoHandle;
        lockWhole(handle);
        created = path;
        // A new output is an ordinary file, as open() would have made it.
        ::fchmod(handle, ordinaryFileMode());
        return handle;
    }
    return NoHandle;
}

Naming nameUnnamed(Handle handle, const std::filesystem::path& path)
{
    const std::string self = procPathOf(handle);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return Naming::Done;
    return errno == EEXIST ? Naming::Taken : Naming::Failed;
}

namespace {

// Owner and group first, since a change of owner clears the set-id bits,
// then the mode, then the extended attributes, which hold the access list
// and would have their mask reset by a later mode change. Whatever the
// process may not set stays as a new file has it.
void copyAttributes(Handle handle, const std::filesystem::path& earlier)
{
    struct stat info {};
    if (::lstat(earlier.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    if (::fchown(handle, info.st_uid, info.st_gid) != 0) {
        [[maybe_unused]] const int groupOnly = ::fchown(handle, static_cast<uid_t>(-1), info.st_gid);
    }
    (void)::fchmod(handle, info.st_mode & 07777);

    std::vector<char> names(1024);
    ssize_t length = 0;
    while ((length = ::llistxattr(earlier.c_str(), names.data(), names.size())) < 0 && errno == ERANGE) {
        const ssize_t needed = ::llistxattr(earlier.c_str(), nullptr, 0);
        if (needed < 0)
            return;
        names.resize(static_cast<std::size_t>(needed) + 1);
    }
    std::vector<char> value;
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = ::lgetxattr(earlier.c_str(), name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(earlier.c_str(), name, value.data(), value.size());
        if (got >= 0)
            (void)::fsetxattr(handle, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

}  // namespace

void takeOverAttributes(Handle handle, const std::filesystem::path& earlier)
{
    // What could not be taken over is no failure, and must not be taken for
    // the reason of the next one.
    const int earlierError = errno;
    if (handle != NoHandle)
        copyAttributes(handle, earlier);
    errno = earlierError;
}

}  // namespace kelbrin::platform
