// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/console.h"

#include <atomic>
#include <io.h>
#include <stdio.h>
#include <windows.h>
#include <shellapi.h>

namespace kelbrin::cli {

namespace {

constexpr int DefaultColumns = 80;
std::atomic<bool> interrupted{false};

BOOL WINAPI onControl(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // The second one is the system's: whoever presses twice wants out now.
    if (interrupted.exchange(true))
        return FALSE;
    return TRUE;
}

std::string utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<std::size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

}  // namespace

void prepareConsole() { ::SetConsoleOutputCP(CP_UTF8); }

std::vector<std::string> commandLineArguments(int, char**)
{
    // The narrow arguments are in the ANSI code page and lose every other
    // character: the wide ones hold each name as the file system does.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i)
        arguments.push_back(utf8(wide[i]));
    if (wide)
        ::LocalFree(wide);
    return arguments;
}

bool standardOutputIsTerminal() { return ::_isatty(::_fileno(stdout)) != 0; }
bool standardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

int terminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return DefaultColumns;
}

void catchInterrupt() { ::SetConsoleCtrlHandler(onControl, TRUE); }

bool interruptRequested() { return interrupted.load(); }

}  // namespace kelbrin::cli
