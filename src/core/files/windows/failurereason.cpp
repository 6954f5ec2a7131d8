// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The reasons of failed calls on Windows: the thread's last error as a reason code.
#include "files/failurereason.h"
#include "files/systemcalls.h"
#include "files/windows/errors.h"

namespace kelbrin {

namespace {

// Picks the reason by code alone; a code without a case gives SystemText, which reasonForError
// answers with the system's own message.
Reason codeFor(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return Reason::None;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Reason::NoSuchFile;
    case ERROR_ACCESS_DENIED:
        return Reason::NoPermission;
    case ERROR_WRITE_PROTECT:
        return Reason::ReadOnlyDisk;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Reason::DiskFull;
    // replaceFailure sets this code in place of ERROR_ACCESS_DENIED when the target of a rename is
    // a folder.
    case ERROR_DIRECTORY_NOT_SUPPORTED:
        return Reason::FolderHasTheName;
    case ERROR_FILENAME_EXCED_RANGE:
        return Reason::NameTooLong;
    case ERROR_INVALID_NAME:
        return Reason::NotAValidName;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return Reason::InUse;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Reason::Exists;
    default:
        return Reason::SystemText;
    }
}

// The system's own words, without the full stop and line break it ends with.
std::string systemText(int code)
{
    const auto error = static_cast<DWORD>(code);
    char* text = nullptr;
    // The system allocates the buffer and stores its address in `text`, hence the cast; inserts
    // such as %1 stay unexpanded, since no arguments are passed for them.
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
        reinterpret_cast<char*>(&text), 0, nullptr);
    // Without a message `text` stays null, which LocalFree accepts, and code 1234 reads "error
    // 1234".
    std::string words = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    ::LocalFree(text);
    // "Access is denied.\r\n" loses the line feed, the carriage return, then the full stop.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.'))
        words.pop_back();
    return words;
}

}  // namespace

FailureReason reasonForError(int code)
{
    const auto error = static_cast<DWORD>(code);
    const Reason reason = codeFor(error);
    return reason == Reason::SystemText ? FailureReason::systemText(systemText(code)) : FailureReason(reason);
}

// Call it right after the failure: a later system call on this thread may overwrite the code.
FailureReason systemFailureReason() { return reasonForError(static_cast<int>(::GetLastError())); }

void clearSystemFailure() { ::SetLastError(ERROR_SUCCESS); }

}  // namespace kelbrin

namespace kelbrin::platform {

int lastError() { return static_cast<int>(::GetLastError()); }

// Takes back a code from lastError unchanged, as KeptReason needs around its clean-up.
void setLastError(int code) { ::SetLastError(static_cast<DWORD>(code)); }

}  // namespace kelbrin::platform
