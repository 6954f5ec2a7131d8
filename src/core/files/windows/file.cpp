// The file layer on Windows.
//
// Files are opened with CreateFileW, so that every name the system allows
// can be reached and an open file can still be renamed or deleted as on
// POSIX (FILE_SHARE_DELETE). The handle then goes to the C run-time, whose
// int descriptor is what File keeps; the Win32 calls reach the handle
// through _get_osfhandle, and _close closes both.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include "files/faults.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/temporaryfile.h"
#include "files/temporaryname.h"
#include "files/windows/errors.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <string>

namespace kelbrin {

namespace {

// ReadFile and WriteFile count in DWORDs; larger requests go in pieces.
constexpr std::size_t LargestTransfer = std::size_t{1} << 30;

constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr int TemporaryNameAttempts = 64;

HANDLE systemHandle(int descriptor)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
}

// Hands a freshly opened handle to the C run-time; closes it if that fails.
int adopt(HANDLE handle, bool readOnly)
{
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | (readOnly ? _O_RDONLY : _O_RDWR));
    if (descriptor < 0)
        ::CloseHandle(handle);
    return descriptor;
}

// Devices ("NUL", "CON", pipes) open like files but are none.
bool isOrdinaryFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// What the system knows of the file or folder that `path` leads to, links
// followed. Opening asks for no access right, so that a file another program
// holds open still answers.
bool informationOf(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, ShareEverything, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    return known;
}

FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

std::wstring temporaryName()
{
    // The process and a counter keep two callers apart; the random part keeps
    // apart processes whose numbers the system has reused.
    static std::atomic<unsigned> counter{0};
    static std::random_device random;
    return pathFromUtf8(temporaryNameStart(::GetCurrentProcessId())).wstring() + std::to_wstring(counter++) + L"-"
         + std::to_wstring(random());
}

// The process of this computer with that number has ended.
bool hasEnded(std::uint64_t number)
{
    if (number == currentProcess() || number > MAXDWORD)
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
    if (process == nullptr)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;  // else it runs, but is not ours to look at
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    ::CloseHandle(process);
    return !running;
}

}  // namespace

File File::open(const std::filesystem::path& path, Mode mode)
{
    if (faults::inject(faults::Call::Open) != faults::Effect::None)
        return File();
    const bool readOnly = mode == Mode::Read;
    const HANDLE handle = ::CreateFileW(path.c_str(), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE,
                                        ShareEverything, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return File();
    if (!isOrdinaryFile(handle)) {
        ::CloseHandle(handle);
        return File();
    }
    const int descriptor = adopt(handle, readOnly);
    return descriptor < 0 ? File() : File(descriptor);
}

File File::createNew(const std::filesystem::path& path)
{
    if (faults::inject(faults::Call::Open) != faults::Effect::None)
        return File();
    // Others may read it, not write or delete it, while this process holds it.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return File();
    const int descriptor = adopt(handle, false);
    return descriptor < 0 ? File() : File(descriptor);
}

std::int64_t File::read(std::byte* data, std::size_t size)
{
    if (!isOpen())
        return -1;
    if (!faults::allowRead(size))
        return -1;
    DWORD count = 0;
    if (!::ReadFile(systemHandle(handle_), data, static_cast<DWORD>(std::min(size, LargestTransfer)), &count, nullptr))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return count;
}

std::int64_t File::readAt(std::int64_t offset, std::byte* data, std::size_t size)
{
    if (!seek(offset))
        return -1;
    return readFully(data, size);
}

bool File::write(const std::byte* data, std::size_t size)
{
    if (!isOpen())
        return false;
    const HANDLE handle = systemHandle(handle_);
    switch (faults::inject(faults::Call::Write)) {
    case faults::Effect::None:
        break;
    case faults::Effect::Fail:
        return false;
    case faults::Effect::Short:
        // What a full disk does: part of the bytes land, then the write fails.
        if (size > 1) {
            DWORD ignored = 0;
            ::WriteFile(handle, data, static_cast<DWORD>(std::min(size / 2, LargestTransfer)), &ignored, nullptr);
        }
        return false;
    }
    while (size > 0) {
        DWORD count = 0;
        if (!::WriteFile(handle, data, static_cast<DWORD>(std::min(size, LargestTransfer)), &count, nullptr)
            || count == 0)
            return false;
        data += count;
        size -= count;
    }
    return true;
}

bool File::seek(std::int64_t offset)
{
    if (faults::inject(faults::Call::Seek) != faults::Effect::None)
        return false;
    if (!isOpen() || offset < 0)
        return false;
    LARGE_INTEGER target{};
    target.QuadPart = offset;
    LARGE_INTEGER reached{};
    return ::SetFilePointerEx(systemHandle(handle_), target, &reached, FILE_BEGIN) && reached.QuadPart == offset;
}

std::int64_t File::size() const
{
    if (faults::inject(faults::Call::Size) != faults::Effect::None)
        return -1;
    LARGE_INTEGER length{};
    if (!isOpen() || !::GetFileSizeEx(systemHandle(handle_), &length))
        return -1;
    return length.QuadPart;
}

bool File::resize(std::int64_t length)
{
    if (faults::inject(faults::Call::Resize) != faults::Effect::None)
        return false;
    // Leaves the position where it was, as ftruncate does, and fills any
    // new part with zeros.
    return isOpen() && length >= 0 && ::_chsize_s(handle_, length) == 0;
}

void File::startWriteOut() {}

bool File::flush()
{
    if (faults::inject(faults::Call::Flush) != faults::Effect::None)
        return false;
    return isOpen() && ::FlushFileBuffers(systemHandle(handle_));
}

std::optional<FileIdentity> File::identity() const
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!isOpen() || !::GetFileInformationByHandle(systemHandle(handle_), &info))
        return std::nullopt;
    return identityFrom(info);
}

bool File::close()
{
    if (!isOpen())
        return true;
    const bool broken = faults::inject(faults::Call::Close) != faults::Effect::None;
    const int result = ::_close(handle_);
    handle_ = -1;
    return result == 0 && !broken;
}

// --- TemporaryFile -----------------------------------------------------------

std::uint64_t currentProcess() { return ::GetCurrentProcessId(); }

std::string computerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

TemporaryFile TemporaryFile::create(const std::filesystem::path& folder)
{
    // A name the file browser does not list, so that it never shows a
    // half-written output. Its attributes are those of an ordinary file,
    // since the rename into place keeps them. Windows has no files without
    // a name; the name says which process writes it.
    TemporaryFile created;
    if (faults::inject(faults::Call::CreateTemporary) != faults::Effect::None)
        return created;
    created.folder_ = folder;
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
        const std::filesystem::path path = folder / temporaryName();
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareEverything, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return created;
        }
        const int descriptor = adopt(handle, false);
        if (descriptor < 0) {
            ::DeleteFileW(path.c_str());
            return created;
        }
        created.path_ = path;
        created.file_ = File(descriptor);
        return created;
    }
    return created;
}

// Windows refuses to replace a folder by a file as it refuses a lack of
// rights; the reason shown must tell them apart.
DWORD replaceFailure(const std::filesystem::path& target)
{
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ERROR_DIRECTORY_NOT_SUPPORTED;
    return error;
}

bool TemporaryFile::putInPlace(const std::filesystem::path& finalPath)
{
    if (!isOpen() || faults::inject(faults::Call::Rename) != faults::Effect::None || !file_.close()) {
        discard();
        return false;
    }
    if (!::MoveFileExW(path_.c_str(), finalPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = replaceFailure(finalPath);
        discard();
        ::SetLastError(error);
        return false;
    }
    path_.clear();
    return true;
}

// --- filesystem.h ------------------------------------------------------------

bool isExistingFile(const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return informationOf(path, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isReadOnly(const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return informationOf(path, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    BY_HANDLE_FILE_INFORMATION infoA{};
    BY_HANDLE_FILE_INFORMATION infoB{};
    return informationOf(a, infoA) && informationOf(b, infoB)
        && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber
        && infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!informationOf(path, info))
        return std::nullopt;
    return identityFrom(info);
}

bool flushFolder(const std::filesystem::path&)
{
    // Renames are written through (MOVEFILE_WRITE_THROUGH); Windows has no
    // flush of a folder's names of its own.
    return faults::inject(faults::Call::Flush) == faults::Effect::None;
}

bool removeIfStaleTemporary(const std::filesystem::path& folder, const std::string& name)
{
    // Another computer's process numbers mean nothing here; records are
    // undone by the recovery, not removed.
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || parsed->keptAside || parsed->intentRecord || !parsed->madeHere() || !hasEnded(parsed->process))
        return false;
    return ::DeleteFileW((folder / pathFromUtf8(name)).c_str()) != 0;
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (faults::inject(faults::Call::Rename) != faults::Effect::None)
        return false;
    return ::MoveFileExW(from.c_str(), to.c_str(), 0) != 0;
}

bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (faults::inject(faults::Call::Rename) != faults::Effect::None)
        return false;
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    ::SetLastError(replaceFailure(to));
    return false;
}

File takeAbandoned(const std::filesystem::path& path, std::uint64_t process)
{
    if (!hasEnded(process))
        return File();
    // Shared for reading only: a writer that still holds it makes this fail.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return File();
    const int descriptor = adopt(handle, false);
    return descriptor < 0 ? File() : File(descriptor);
}

bool removeFile(const std::filesystem::path& path)
{
    if (faults::inject(faults::Call::Remove) != faults::Effect::None)
        return false;
    return ::DeleteFileW(path.c_str()) != 0;
}

std::filesystem::path pathFromUtf8(std::string_view text)
{
    // Names on Windows are UTF-16. A byte that is no UTF-8 becomes U+FFFD
    // rather than an exception: such a name leads nowhere, and the caller
    // reports the file it cannot find.
    if (text.empty())
        return {};
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring name(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, name.data(), wide);
    return std::filesystem::path(std::move(name));
}

std::string narrowName(const std::filesystem::path& name)
{
    // Programs that read names as bytes take them in the ANSI code page; a
    // character it lacks becomes '?', as the system's own conversion makes it.
    const std::wstring& wide = name.native();
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(wide.size());
    const int narrow = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return {};
    std::string text(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), narrow, nullptr, nullptr);
    return text;
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    const std::wstring& name = path.native();
    if (name.empty() || name.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(name.size());
    const int narrow = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return {};
    std::string text(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name.data(), length, text.data(), narrow, nullptr, nullptr);
    return text;
}

}  // namespace kelbrin
