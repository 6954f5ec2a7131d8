/*
 * Asks Windows whether a number still belongs to a running process; a number no process has counts
 * as ended, one that may not be opened as running.
 */
#include "files/processes.h"

#include <windows.h>

namespace kelbrin {

bool processHasEnded(std::uint64_t process)
{
    if (process > MAXDWORD)
        return false;
    const HANDLE handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (handle == nullptr)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = ::GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    ::CloseHandle(handle);
    return !running;
}

}  // namespace kelbrin
