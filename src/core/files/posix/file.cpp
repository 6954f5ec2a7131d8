// The file layer on POSIX systems.
#include "files/faults.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/temporaryfile.h"
#include "files/temporaryname.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

// A lock held for as long as the file is open: a later run that can take it
// knows that no process writes the file any more, whatever its number says
// (the writer may live in another process namespace).
bool lockWhole(int handle, bool wait)
{
#ifdef F_OFD_SETLK
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(handle, wait ? F_OFD_SETLKW : F_OFD_SETLK, &whole) == 0;
#else
    (void)handle;
    (void)wait;
    return true;
#endif
}

void lockHeld(int handle) { lockWhole(handle, false); }

// The process of this computer with that number has ended.
bool hasEnded(std::uint64_t number)
{
    const auto process = static_cast<pid_t>(number);
    if (number == currentProcess() || process <= 0 || static_cast<std::uint64_t>(process) != number)
        return false;
    return ::kill(process, 0) != 0 && errno == ESRCH;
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

File File::createNew(const std::filesystem::path& path)
{
    if (faults::inject(faults::Call::Open) != faults::Effect::None)
        return File();
    const int handle = retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0644); });
    if (handle < 0)
        return File();
    lockHeld(handle);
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

void File::startWriteOut()
{
#ifdef SYNC_FILE_RANGE_WRITE
    // Only starts the write-out; errors surface in flush().
    if (isOpen())
        ::sync_file_range(handle_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool File::flush()
{
    if (faults::inject(faults::Call::Flush) != faults::Effect::None)
        return false;
    return isOpen() && retryOnInterrupt([&] { return ::fdatasync(handle_); }) == 0;
}

std::optional<FileIdentity> File::identity() const
{
    struct stat info {};
    if (!isOpen() || ::fstat(handle_, &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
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

std::uint64_t currentProcess() { return static_cast<std::uint64_t>(::getpid()); }

std::string computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

namespace {

constexpr int TemporaryNameAttempts = 64;
constexpr int RandomNameLength = 8;

// Made afresh each time: a process that forks must not hand its number on.
std::string ownNameStart() { return temporaryNameStart(currentProcess()); }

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

// Files without a name are linked into place through /proc; without it
// they would have no way to a name.
bool canLinkUnnamedFiles()
{
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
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

int createUnnamed(const std::filesystem::path& folder)
{
#ifdef O_TMPFILE
    if (!canLinkUnnamedFiles() || faults::inject(faults::Call::CreateUnnamed) != faults::Effect::None)
        return -1;
    return retryOnInterrupt([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666); });
#else
    (void)folder;
    return -1;
#endif
}

int createNamed(const std::filesystem::path& folder, std::filesystem::path& createdPath)
{
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        const std::filesystem::path path = folder / (ownNameStart() + randomPart());
        const int handle = retryOnInterrupt(
            [&] { return ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0666); });
        if (handle < 0 && errno == EEXIST)
            continue;
        if (handle >= 0) {
            lockWhole(handle, false);
            createdPath = path;
        }
        return handle;
    }
    return -1;
}

// A file taking the place of `info` (the file at `finalPath`) takes over what
// set that file apart: owner and group first, since a change of owner clears
// the set-id bits, then the mode, then the extended attributes, which hold
// the access list and would have their mask reset by a later mode change.
// Whatever the process may not set stays as a new file has it.
void takeOverAttributes(int handle, const std::filesystem::path& finalPath, const struct stat& info)
{
    if (::fchown(handle, info.st_uid, info.st_gid) != 0)
        (void)::fchown(handle, static_cast<uid_t>(-1), info.st_gid);
    (void)::fchmod(handle, info.st_mode & 07777);

    std::vector<char> names(1024);
    ssize_t length = 0;
    while ((length = ::llistxattr(finalPath.c_str(), names.data(), names.size())) < 0 && errno == ERANGE) {
        const ssize_t needed = ::llistxattr(finalPath.c_str(), nullptr, 0);
        if (needed < 0)
            return;
        names.resize(static_cast<std::size_t>(needed) + 1);
    }
    std::vector<char> value;
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = ::lgetxattr(finalPath.c_str(), name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::lgetxattr(finalPath.c_str(), name, value.data(), value.size());
        if (got >= 0)
            (void)::fsetxattr(handle, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

}  // namespace

TemporaryFile TemporaryFile::create(const std::filesystem::path& folder)
{
    TemporaryFile created;
    if (faults::inject(faults::Call::CreateTemporary) != faults::Effect::None)
        return created;
    created.folder_ = folder;
    int handle = createUnnamed(folder);
    if (handle < 0) {
        handle = createNamed(folder, created.path_);
        if (handle < 0)
            return created;
        // A new output is an ordinary file, as open() would have made it.
        ::fchmod(handle, ordinaryFileMode());
    }
    created.file_ = File(handle);
    return created;
}

bool TemporaryFile::putInPlace(const std::filesystem::path& finalPath)
{
    if (!isOpen() || faults::inject(faults::Call::Rename) != faults::Effect::None) {
        discard();
        return false;
    }
    struct stat earlier {};
    if (::lstat(finalPath.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
        takeOverAttributes(file_.handle_, finalPath, earlier);

    if (path_.empty()) {
        // A new name is taken in one step, and never from another file.
        const std::string self = procPathOf(file_.handle_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, finalPath.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            file_.close();
            return true;
        }
        if (errno != EEXIST) {
            discard();
            return false;
        }
        // Replacing takes a hidden name first, then the rename below.
        std::filesystem::path named;
        for (int attempt = 0; attempt < TemporaryNameAttempts && named.empty(); ++attempt) {
            const std::filesystem::path candidate = folder_ / (ownNameStart() + randomPart());
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named = candidate;
            else if (errno != EEXIST)
                break;
        }
        if (named.empty()) {
            discard();
            return false;
        }
        path_ = named;
    }
    // The data were flushed before; a close error now would be a late report
    // of the same writes, and still means the file is not what was meant.
    if (!file_.close() || ::rename(path_.c_str(), finalPath.c_str()) != 0) {
        discard();
        return false;
    }
    path_.clear();
    return true;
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

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

bool flushFolder(const std::filesystem::path& folder)
{
    if (faults::inject(faults::Call::Flush) != faults::Effect::None)
        return false;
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

bool removeIfStaleTemporary(const std::filesystem::path& folder, const std::string& name)
{
    // Another computer's process numbers mean nothing here; its records are
    // undone by the recovery, not removed.
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || !parsed->madeHere() || parsed->intentRecord || !hasEnded(parsed->process))
        return false;
    const std::filesystem::path path = folder / name;
    const int handle = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (handle < 0)
        return false;
    struct stat info {};
    // A file kept aside is left alone when the name is its only one: it is
    // then the only copy of a file the user had.
    const bool removable = ::fstat(handle, &info) == 0 && S_ISREG(info.st_mode)
                        && (!parsed->keptAside || info.st_nlink > 1) && lockWhole(handle, false);
    const bool removed = removable && ::unlink(path.c_str()) == 0;
    ::close(handle);
    return removed;
}

namespace {

// The file system has no such call; another error is an answer.
bool isUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }
bool hasNoHardLinks(int error) { return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// Where the file system has neither a no-replace rename nor hard links, the
// name is taken by creating an empty file under it (which fails when
// anything is there) and renaming over that.
bool renameOverPlaceholder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const int placeholder =
        retryOnInterrupt([&] { return ::open(to.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600); });
    if (placeholder < 0)
        return false;
    ::close(placeholder);
    if (faults::inject(faults::Call::Rename) != faults::Effect::None || ::rename(from.c_str(), to.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (faults::inject(faults::Call::Rename) != faults::Effect::None)
        return false;
#if defined(__linux__) && defined(SYS_renameat2)
    long result = -1;
    if (faults::inject(faults::Call::NoReplaceRename) == faults::Effect::None)
        result = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    else
        errno = EINVAL;
    if (result == 0)
        return true;
    if (!isUnsupported(errno))
        return false;
#endif
    // A hard link fails on an existing name.
    int linked = -1;
    if (faults::inject(faults::Call::Link) == faults::Effect::None)
        linked = ::link(from.c_str(), to.c_str());
    else
        errno = EPERM;
    if (linked != 0)
        return hasNoHardLinks(errno) && renameOverPlaceholder(from, to);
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

File takeAbandoned(const std::filesystem::path& path, std::uint64_t process)
{
    if (!hasEnded(process))
        return File();
    const int handle = retryOnInterrupt([&] { return ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK); });
    if (handle < 0)
        return File();
    struct stat info {};
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode) || !lockWhole(handle, false)) {
        ::close(handle);
        return File();
    }
    return File(handle);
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

std::string narrowName(const std::filesystem::path& name) { return name.string(); }

std::string utf8FromPath(const std::filesystem::path& path)
{
    return path.string();
}

}  // namespace kelbrin
