// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An open file on POSIX systems.
#include "files/posix/interrupted.h"
#include "files/posix/process.h"
#include "files/systemcalls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelbrin::platform {

// The kind of file is checked on the open handle, not on the path beforehand, so the file judged
// is the very one used, even if the name changes hands meanwhile.
Handle openExisting(const std::filesystem::path& path, File::Mode mode, FinalLink link)
{
    // Without O_NONBLOCK, a named pipe that has taken a listed file's name
    // would hold the program in open() until some writer came; ordinary
    // files, the only ones let through below, ignore the flag.
    const int flags = (mode == File::Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK
                    | (link == FinalLink::Refused ? O_NOFOLLOW : 0);
    const int handle = retryOnInterrupt([&] { return ::open(path.c_str(), flags); });
    if (handle < 0)
        return NoHandle;
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        return NoHandle;
    }
    return handle;
}

Handle createNew(const std::filesystem::path& path)
{
    // O_EXCL makes the call fail when anything has the name, a dangling link included, so an
    // existing file is never opened or emptied here.
    const int handle = retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0644); });
    if (handle < 0)
        return NoHandle;
    lockWhole(handle);
    return handle;
}

// May return fewer bytes than asked for, and 0 at the end of the file; unlike readAt(), it moves
// the file's position.
std::int64_t read(Handle handle, std::byte* data, std::size_t size)
{
    if (handle == NoHandle)
        return -1;
    return retryOnInterrupt([&] { return ::read(handle, data, size); });
}

std::int64_t readAt(Handle handle, std::int64_t offset, std::byte* data, std::size_t size)
{
    if (handle == NoHandle || offset < 0)
        return -1;
    return retryOnInterrupt([&] { return ::pread(handle, data, size, static_cast<off_t>(offset)); });
}

bool write(Handle handle, const std::byte* data, std::size_t size)
{
    if (handle == NoHandle)
        return false;
    while (size > 0) {
        // One call may take only part of the bytes: of 10 it may take 6, and the next round starts
        // 6 further on with 4 left. After a failure, what earlier rounds wrote stays in the file.
        const ssize_t count = retryOnInterrupt([&] { return ::write(handle, data, size); });
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool seek(Handle handle, std::int64_t offset)
{
    return handle != NoHandle && offset >= 0 && ::lseek(handle, offset, SEEK_SET) == offset;
}

std::int64_t size(Handle handle)
{
    struct stat info {};
    if (handle == NoHandle || ::fstat(handle, &info) != 0)
        return -1;
    return info.st_size;
}

bool resize(Handle handle, std::int64_t length)
{
    return handle != NoHandle && retryOnInterrupt([&] { return ::ftruncate(handle, length); }) == 0;
}

void startWriteOut(Handle handle)
{
#ifdef SYNC_FILE_RANGE_WRITE
    // Only starts the write-out; errors surface in flush().
    if (handle != NoHandle)
        ::sync_file_range(handle, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)handle;
#endif
}

// fdatasync also brings a changed length to the disk, but not the times, which reading the data
// does not need.
bool flush(Handle handle)
{
    return handle != NoHandle && retryOnInterrupt([&] { return ::fdatasync(handle); }) == 0;
}

// An inode number is unique only within its file system, hence the device beside it.
std::optional<FileIdentity> identity(Handle handle)
{
    struct stat info {};
    if (handle == NoHandle || ::fstat(handle, &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Not retried on an interrupt: Linux has freed the number by then, and a second close could hit a
// file opened since.
bool close(Handle handle) { return handle == NoHandle || ::close(handle) == 0; }

}  // namespace kelbrin::platform
