// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Processes on POSIX systems: which one this is, whether another still runs,
// and the lock by which a process holds the file it writes.
#include "files/posix/process.h"

#include "files/temporaryname.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kelbrin {

namespace {

// Changes with every boot, so that a process number and start time of an
// earlier boot are never taken for a process of this one.
constexpr const char* BootIdentityFile = "/proc/sys/kernel/random/boot_id";
constexpr const char* OwnProcessEntry = "/proc/self/stat";
// The machine's identity, where systemd or D-Bus keep it.
constexpr const char* MachineIdentityFiles[] = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
// Fields of /proc/PID/stat counted from the one after the command name (which
// may hold blanks and parentheses, and ends at the last ')'): the state, and
// the start time in clock ticks since the boot.
constexpr std::size_t StateField = 0;
constexpr std::size_t StartTimeField = 19;

std::string firstLineOf(const char* path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// What the system's process table says of a process number.
struct ProcessEntry {
    enum class Kind {
        Unknown,  // no process table to read: the number alone tells
        Gone,
        Ended,    // ended, but not yet reaped by its parent
        Running,
    };
    Kind kind = Kind::Unknown;
    std::string startTime;
};

ProcessEntry entryOf(pid_t process)
{
    const std::string path = "/proc/" + std::to_string(process) + "/stat";
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        const bool gone = errno == ENOENT && ::access(OwnProcessEntry, R_OK) == 0;
        return {gone ? ProcessEntry::Kind::Gone : ProcessEntry::Kind::Unknown, {}};
    }
    char text[1024];
    const ssize_t length = ::read(handle, text, sizeof text - 1);
    ::close(handle);
    if (length <= 0)
        return {};
    const std::string line(text, static_cast<std::size_t>(length));
    const auto nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos)
        return {};
    std::istringstream fields(line.substr(nameEnd + 1));
    std::string field;
    ProcessEntry entry{ProcessEntry::Kind::Running, {}};
    for (std::size_t i = 0; fields >> field; ++i) {
        if (i == StateField && (field == "Z" || field == "X"))
            entry.kind = ProcessEntry::Kind::Ended;
        if (i == StartTimeField) {
            entry.startTime = field;
            return entry;
        }
    }
    return {};
}

const std::string& bootIdentity()
{
    static const std::string identity = firstLineOf(BootIdentityFile);
    return identity;
}

bool isValidNumber(std::uint64_t number)
{
    const auto process = static_cast<pid_t>(number);
    return process > 0 && static_cast<std::uint64_t>(process) == number;
}

}  // namespace

std::uint64_t currentProcess() { return static_cast<std::uint64_t>(::getpid()); }

std::string processStart(std::uint64_t number)
{
    if (!isValidNumber(number) || bootIdentity().empty())
        return {};
    const ProcessEntry entry = entryOf(static_cast<pid_t>(number));
    if (entry.kind != ProcessEntry::Kind::Running || entry.startTime.empty())
        return {};
    return bootIdentity() + ':' + entry.startTime;
}

std::string computerName()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

std::string computerIdentity()
{
    for (const char* path : MachineIdentityFiles)
        if (std::string identity = firstLineOf(path); !identity.empty())
            return identity;
    return {};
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

bool hasEnded(std::uint64_t number, std::string_view start)
{
    if (!isValidNumber(number))
        return false;
    if (number == currentProcess())
        return !start.empty() && start != startPart(processStart(number));
    const auto process = static_cast<pid_t>(number);
    const ProcessEntry entry = entryOf(process);
    switch (entry.kind) {
    case ProcessEntry::Kind::Gone:
    case ProcessEntry::Kind::Ended: return true;
    case ProcessEntry::Kind::Running:
        // Another process has the number now, or this boot is not the one
        // the name was made in.
        return !start.empty() && !bootIdentity().empty()
            && start != startPart(bootIdentity() + ':' + entry.startTime);
    case ProcessEntry::Kind::Unknown: break;
    }
    return ::kill(process, 0) != 0 && errno == ESRCH;
}

}  // namespace platform

}  // namespace kelbrin
