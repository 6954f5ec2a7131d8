// Processes on POSIX systems: which one this is, whether another still runs,
// and the lock by which a process holds the file it writes.
#include "files/posix/process.h"

#include "files/temporaryname.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kelbrin {

std::uint64_t currentProcess() { return static_cast<std::uint64_t>(::getpid()); }

std::string computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

namespace platform {

bool lockWhole(int handle)
{
#ifdef F_OFD_SETLK
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(handle, F_OFD_SETLK, &whole) == 0;
#else
    (void)handle;
    return true;
#endif
}

bool hasEnded(std::uint64_t number)
{
    const auto process = static_cast<pid_t>(number);
    if (number == currentProcess() || process <= 0 || static_cast<std::uint64_t>(process) != number)
        return false;
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

}  // namespace platform

}  // namespace kelbrin
