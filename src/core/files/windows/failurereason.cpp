// The reasons of failed calls on Windows: the thread's last error in plain words.
#include "files/failurereason.h"
#include "files/windows/errors.h"

#include <windows.h>

namespace kelbrin {

std::string reasonForError(int code)
{
    switch (static_cast<DWORD>(code)) {
    case ERROR_SUCCESS:
        return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "no such file or folder";
    case ERROR_ACCESS_DENIED:
        return "no permission";
    case ERROR_WRITE_PROTECT:
        return "read-only disk";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "disk full";
    case ERROR_DIRECTORY_NOT_SUPPORTED:
        return "a folder has that name";
    case ERROR_FILENAME_EXCED_RANGE:
        return "name too long";
    case ERROR_INVALID_NAME:
        return "not a valid name";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "in use";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return "exists";
    default:
        break;
    }
    // The system's own words, without the full stop and line break it ends with.
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    ::LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

std::string systemFailureReason() { return reasonForError(static_cast<int>(::GetLastError())); }

void clearSystemFailure() { ::SetLastError(ERROR_SUCCESS); }

}  // namespace kelbrin
