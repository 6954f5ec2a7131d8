// The reasons of failed calls on POSIX systems: errno in plain words.
#include "files/failurereason.h"

#include <cerrno>
#include <cstring>

namespace kelbrin {

std::string reasonForError(int code)
{
    switch (code) {
    case 0:
        return {};
    case ENOENT:
        return "no such file or folder";
    case EACCES:
    case EPERM:
        return "no permission";
    case EROFS:
        return "read-only disk";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "disk full";
    case EISDIR:
        return "a folder has that name";
    case ENAMETOOLONG:
        return "name too long";
    case EIO:
        return "disk error";
    case EBUSY:
    case ETXTBSY:
        return "in use";
    case EMFILE:
    case ENFILE:
        return "too many open files";
    case EFBIG:
        return "file too large";
    case EEXIST:
        return "exists";
    default:
        break;
    }
    // The system's own words, as a reason inside a sentence.
    std::string text = std::strerror(code);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z'))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string systemFailureReason() { return reasonForError(errno); }

void clearSystemFailure() { errno = 0; }

}  // namespace kelbrin
