/*
 * Probes a process number with signal 0, and reports it ended only when the system answers ESRCH.
 */
#include "files/processes.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace kelbrin {

bool processHasEnded(std::uint64_t process)
{
    const auto id = static_cast<pid_t>(process);
    if (id <= 0 || static_cast<std::uint64_t>(id) != process)
        return false;
    return ::kill(id, 0) != 0 && errno == ESRCH;
}

}  // namespace kelbrin
