// The file layer on POSIX systems.
#include "files/faults.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/temporaryfile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

namespace kelbrin {

namespace {

template <typename Operation>
auto retryOnInterrupt(Operation call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace

File File::open(const std::filesystem::path& path, Mode mode)
{
    if (faults::inject(faults::Call::Open) != faults::Effect::None)
        return File();
    // Without O_NONBLOCK, a named pipe that has taken a listed file's name
    // would hold the program in open() until some writer came; ordinary
    // files, the only ones let through below, ignore the flag.
    const int flags = (mode == Mode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    const int handle = retryOnInterrupt([&] { return ::open(path.c_str(), flags); });
    if (handle < 0)
        return File();
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        return File();
    }
    return File(handle);
}

std::int64_t File::read(std::byte* data, std::size_t size)
{
    if (!isOpen())
        return -1;
    if (!faults::allowRead(size))
        return -1;
    return retryOnInterrupt([&] { return ::read(handle_, data, size); });
}

std::int64_t File::readAt(std::int64_t offset, std::byte* data, std::size_t size)
{
    if (!isOpen() || offset < 0)
        return -1;
    std::size_t done = 0;
    while (done < size) {
        std::size_t wanted = size - done;
        if (!faults::allowRead(wanted))
            return -1;
        const ssize_t count = retryOnInterrupt(
            [&] { return ::pread(handle_, data + done, wanted, offset + static_cast<off_t>(done)); });
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<std::int64_t>(done);
}

bool File::write(const std::byte* data, std::size_t size)
{
    if (!isOpen())
        return false;
    switch (faults::inject(faults::Call::Write)) {
    case faults::Effect::None:
        break;
    case faults::Effect::Fail:
        return false;
    case faults::Effect::Short:
        // What a full disk does: part of the bytes land, then the write fails.
        if (size > 1)
            retryOnInterrupt([&] { return ::write(handle_, data, size / 2); });
        return false;
    }
    while (size > 0) {
        const ssize_t count = retryOnInterrupt([&] { return ::write(handle_, data, size); });
        if (count <= 0)
            return false;
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool File::seek(std::int64_t offset)
{
    if (faults::inject(faults::Call::Seek) != faults::Effect::None)
        return false;
    return isOpen() && offset >= 0 && ::lseek(handle_, offset, SEEK_SET) == offset;
}

std::int64_t File::size() const
{
    if (faults::inject(faults::Call::Size) != faults::Effect::None)
        return -1;
    struct stat info {};
    if (!isOpen() || ::fstat(handle_, &info) != 0)
        return -1;
    return info.st_size;
}

bool File::resize(std::int64_t length)
{
    if (faults::inject(faults::Call::Resize) != faults::Effect::None)
        return false;
    return isOpen() && retryOnInterrupt([&] { return ::ftruncate(handle_, length); }) == 0;
}

bool File::close()
{
    if (!isOpen())
        return true;
    const bool broken = faults::inject(faults::Call::Close) != faults::Effect::None;
    const int result = ::close(handle_);
    handle_ = -1;
    return result == 0 && !broken;
}

// --- TemporaryFile -----------------------------------------------------------

File TemporaryFile::create(const std::filesystem::path& folder, std::filesystem::path& createdPath)
{
    // A hidden name, so that the file browser never lists a half-written output.
    if (faults::inject(faults::Call::CreateTemporary) != faults::Effect::None)
        return File();
    std::string pattern = (folder / ".kelbrin-XXXXXX").string();
    const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (handle < 0)
        return File();
    // mkostemp makes the file private; an output is an ordinary file. The
    // mask can only be read by setting it, and nothing here changes it, so
    // it is read once.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    ::fchmod(handle, 0666 & ~mask);
    createdPath = pattern;
    return File(handle);
}

// --- filesystem.h ------------------------------------------------------------

bool isExistingFile(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isReadOnly(const std::filesystem::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat infoA {};
    struct stat infoB {};
    return ::stat(a.c_str(), &infoA) == 0 && ::stat(b.c_str(), &infoB) == 0
        && infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (faults::inject(faults::Call::Rename) != faults::Effect::None)
        return false;
#if defined(__linux__) && defined(SYS_renameat2)
    const long result = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
                                  RENAME_NOREPLACE);
    if (result == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // File systems without renameat2: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (faults::inject(faults::Call::Rename) != faults::Effect::None)
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeFile(const std::filesystem::path& path)
{
    if (faults::inject(faults::Call::Remove) != faults::Effect::None)
        return false;
    return ::unlink(path.c_str()) == 0;
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    // Names on POSIX are bytes, and the user interface hands them over as the
    // file system gave them; taking them unchanged keeps any name reachable.
    return std::filesystem::path(std::string(text));
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    return path.string();
}

}  // namespace kelbrin
