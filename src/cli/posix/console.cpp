// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/console.h"

#include <atomic>
#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/ioctl.h>
#include <unistd.h>

namespace kelbrin::cli {

namespace {

constexpr int DefaultColumns = 80;
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    interrupted = 1;
    // The next Ctrl+C is the system's: whoever presses twice wants out now.
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void prepareConsole()
{
#ifdef __GLIBC__
    // Set Tag reads and renders each ID3v2 tag (a cover picture may make it
    // 100 KB or more) in a few buffers of that size. Given back to the system
    // after every file, they would be faulted in afresh for the next one,
    // which cost more than the work on them (117 page faults a file with a
    // 100 KB picture, 4 without this); kept, they serve every file.
    constexpr int KeptFreeMemory = 16 << 20;
    mallopt(M_TRIM_THRESHOLD, KeptFreeMemory);
    mallopt(M_MMAP_THRESHOLD, KeptFreeMemory);
#endif
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return DefaultColumns;
}

void catchInterrupt()
{
    struct sigaction action{};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Reads and writes in progress finish their block rather than fail.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested() { return interrupted != 0; }

}  // namespace kelbrin::cli
