// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An open file on Windows.
#include "files/systemcalls.h"
#include "files/windows/fileinformation.h"
#include "files/windows/handles.h"

#include <algorithm>
#include <io.h>

namespace kelbrin::platform {

namespace {

// Devices ("NUL", "CON", pipes) open like files but are none.
bool isOrdinaryFile(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info)
        && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

DWORD transferSize(std::size_t size) { return static_cast<DWORD>(std::min(size, LargestTransfer)); }

HANDLE openAt(const std::filesystem::path& path, bool readOnly, DWORD flags)
{
    return ::CreateFileW(path.c_str(), readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE, ShareEverything,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

}  // namespace

Handle openExisting(const std::filesystem::path& path, File::Mode mode, FinalLink link)
{
    const bool readOnly = mode == File::Mode::Read;
    HANDLE handle = openAt(path, readOnly, link == FinalLink::Refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    if (handle == INVALID_HANDLE_VALUE)
        return NoHandle;
    if (link == FinalLink::Refused && isReparsePoint(handle)) {
        // A link is refused; any other reparse point (a file kept in the
        // cloud, say) is opened as the file it is, which the caller then
        // checks to be the one it listed.
        const bool refused = isLink(handle);
        ::CloseHandle(handle);
        if (refused) {
            ::SetLastError(ERROR_CANT_ACCESS_FILE);
            return NoHandle;
        }
        handle = openAt(path, readOnly, 0);
        if (handle == INVALID_HANDLE_VALUE)
            return NoHandle;
    }
    if (!isOrdinaryFile(handle)) {
        ::CloseHandle(handle);
        return NoHandle;
    }
    const int descriptor = adopt(handle, readOnly);
    return descriptor < 0 ? NoHandle : descriptor;
}

Handle createNew(const std::filesystem::path& path)
{
    // Others may read it, not write or delete it, while this process holds it.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return NoHandle;
    const int descriptor = adopt(handle, false);
    return descriptor < 0 ? NoHandle : descriptor;
}

std::int64_t read(Handle handle, std::byte* data, std::size_t size)
{
    if (handle == NoHandle)
        return -1;
    DWORD count = 0;
    if (!::ReadFile(systemHandle(handle), data, transferSize(size), &count, nullptr))
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return count;
}

std::int64_t readAt(Handle handle, std::int64_t offset, std::byte* data, std::size_t size)
{
    // A read from where a seek put the position, which it leaves after the
    // bytes read.
    return seek(handle, offset) ? read(handle, data, size) : -1;
}

bool write(Handle handle, const std::byte* data, std::size_t size)
{
    if (handle == NoHandle)
        return false;
    const HANDLE system = systemHandle(handle);
    while (size > 0) {
        DWORD count = 0;
        if (!::WriteFile(system, data, transferSize(size), &count, nullptr) || count == 0)
            return false;
        data += count;
        size -= count;
    }
    return true;
}

bool seek(Handle handle, std::int64_t offset)
{
    if (handle == NoHandle || offset < 0)
        return false;
    LARGE_INTEGER target{};
    target.QuadPart = offset;
    LARGE_INTEGER reached{};
    return ::SetFilePointerEx(systemHandle(handle), target, &reached, FILE_BEGIN) && reached.QuadPart == offset;
}

std::int64_t size(Handle handle)
{
    LARGE_INTEGER length{};
    if (handle == NoHandle || !::GetFileSizeEx(systemHandle(handle), &length))
        return -1;
    return length.QuadPart;
}

bool resize(Handle handle, std::int64_t length)
{
    // Leaves the position where it was, as ftruncate does, and fills any
    // new part with zeros.
    return handle != NoHandle && length >= 0 && ::_chsize_s(handle, length) == 0;
}

void startWriteOut(Handle) {}

bool flush(Handle handle) { return handle != NoHandle && ::FlushFileBuffers(systemHandle(handle)); }

std::optional<FileIdentity> identity(Handle handle)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == NoHandle || !::GetFileInformationByHandle(systemHandle(handle), &info))
        return std::nullopt;
    return identityFrom(info);
}

bool close(Handle handle) { return handle == NoHandle || ::_close(handle) == 0; }

}  // namespace kelbrin::platform
