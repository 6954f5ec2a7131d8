// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The reasons of failed calls on POSIX systems: errno as a reason code.
#include "files/failurereason.h"
#include "files/systemcalls.h"

#include <cerrno>
#include <cstring>

namespace kelbrin {

namespace {

// Turns errno codes into failure reasons: codes with a case below get a fixed reason, and the
// others carry the system's own message. systemFailureReason() reads errno when it is called, so
// it has to run before another system call overwrites the value. After clearSystemFailure() it
// gives Reason::None until some call sets errno again.
Reason codeFor(int error)
{
    switch (error) {
    case 0:
        return Reason::None;
    case ENOENT:
        return Reason::NoSuchFile;
    case EACCES:
    case EPERM:
        return Reason::NoPermission;
    case EROFS:
        return Reason::ReadOnlyDisk;
    case ENOSPC:
#ifdef EDQUOT
    // A used-up quota stops writing as a full disk does; not every system defines the code.
    case EDQUOT:
#endif
        return Reason::DiskFull;
    case EISDIR:
        return Reason::FolderHasTheName;
    case ENAMETOOLONG:
        return Reason::NameTooLong;
    case EIO:
        return Reason::DiskError;
    case EBUSY:
    case ETXTBSY:
        return Reason::InUse;
    case EMFILE:
    case ENFILE:
        return Reason::TooManyOpenFiles;
    case EFBIG:
        return Reason::FileTooLarge;
    case EEXIST:
        return Reason::Exists;
    default:
        return Reason::SystemText;
    }
}

// The system's own words, as a reason inside a sentence.
std::string systemText(int error)
{
    std::string text = std::strerror(error);
    // A second capital marks an abbreviation: "Invalid argument" becomes "invalid argument", while
    // "RPC failed" would stay as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

}  // namespace

FailureReason reasonForError(int code)
{
    const Reason reason = codeFor(code);
    return reason == Reason::SystemText ? FailureReason::systemText(systemText(code)) : FailureReason(reason);
}

FailureReason systemFailureReason() { return reasonForError(errno); }

void clearSystemFailure() { errno = 0; }

}  // namespace kelbrin

namespace kelbrin::platform {

int lastError() { return errno; }

void setLastError(int code) { errno = code; }

}  // namespace kelbrin::platform
