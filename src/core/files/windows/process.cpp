// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Processes on Windows: which one this is, and whether another still runs.
#include "files/windows/process.h"

#include "files/temporaryname.h"
#include "files/windows/win32.h"

#include <string>

namespace kelbrin {

namespace {

// Where Windows keeps the identity it gives the installation.
constexpr const wchar_t* IdentityKey = L"SOFTWARE\\Microsoft\\Cryptography";
constexpr const wchar_t* IdentityValue = L"MachineGuid";

struct ProcessHandle {
    HANDLE handle = nullptr;
    explicit ProcessHandle(std::uint64_t number)
    {
        if (number <= MAXDWORD)
            handle = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(number));
    }
    ~ProcessHandle()
    {
        if (handle != nullptr)
            ::CloseHandle(handle);
    }
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    bool runs() const
    {
        DWORD code = 0;
        return handle != nullptr && ::GetExitCodeProcess(handle, &code) && code == STILL_ACTIVE;
    }
    // When it was created, as a count of 100 ns since 1601: no two processes
    // of one number share it, across boots too.
    std::string created() const
    {
        FILETIME creation{}, exit{}, kernel{}, user{};
        if (handle == nullptr || !::GetProcessTimes(handle, &creation, &exit, &kernel, &user))
            return {};
        const std::uint64_t time = (std::uint64_t{creation.dwHighDateTime} << 32) | creation.dwLowDateTime;
        return std::to_string(time);
    }
};

}  // namespace

std::uint64_t currentProcess() { return ::GetCurrentProcessId(); }

std::string processStart(std::uint64_t number)
{
    const ProcessHandle process(number);
    return process.runs() ? process.created() : std::string();
}

std::string computerName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

std::string computerIdentity()
{
    wchar_t value[128] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE, IdentityKey, IdentityValue, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr,
                       value, &size)
        != ERROR_SUCCESS)
        return {};
    // A GUID is written in ASCII letters and digits.
    std::string identity;
    for (const wchar_t* c = value; *c != L'\0'; ++c)
        identity += static_cast<char>(*c);
    return identity;
}

namespace platform {

bool hasEnded(std::uint64_t number, std::string_view start)
{
    if (number > MAXDWORD)
        return false;
    if (number == currentProcess())
        return !start.empty() && start != startPart(processStart(number));
    const ProcessHandle process(number);
    if (process.handle == nullptr)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;  // else it runs, but is not ours to look at
    if (!process.runs())
        return true;
    // Another process has the number now.
    return !start.empty() && start != startPart(process.created());
}

}  // namespace platform

}  // namespace kelbrin
