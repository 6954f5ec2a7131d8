// Processes on Windows: which one this is, and whether another still runs.
#include "files/windows/process.h"

#include "files/temporaryname.h"
#include "files/windows/win32.h"

#include <string>

namespace kelbrin {

std::uint64_t currentProcess() { return ::GetCurrentProcessId(); }

std::string computerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

namespace platform {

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

}  // namespace platform

}  // namespace kelbrin
