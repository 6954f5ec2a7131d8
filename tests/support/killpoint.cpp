// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "killpoint.h"

#ifndef _WIN32

#include <csignal>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace kelbrin::test {

namespace {

// Runs a command under a hook that numbers the file layer's calls and can end the process at a
// chosen one. callsOf records the calls in this process, callsOfKind picks numbers out of that
// record, and runKilledAt uses such a number in a forked child. Plan and hook are global, but the
// child sets only its own copies.
struct KillPlan {
    int killAt = -1;
    bool noUnnamedFiles = false;
    int calls = 0;
    std::vector<faults::Call>* sequence = nullptr;
};
KillPlan killPlan;

faults::Effect killAtPlannedCall(faults::Call call)
{
    if (killPlan.sequence != nullptr)
        killPlan.sequence->push_back(call);
    // Counting starts at 0, so a `killAt` of -1 matches no call.
    if (killPlan.calls++ == killPlan.killAt)
        ::raise(SIGKILL);
    if (killPlan.noUnnamedFiles && call == faults::Call::CreateUnnamed)
        return faults::Effect::Fail;
    return faults::Effect::None;
}

}  // namespace

int runKilledAtUnreaped(int killAt, const std::function<void()>& command, bool noUnnamedFiles)
{
    // Otherwise the child would inherit unwritten output and could print it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        killPlan = {killAt, noUnnamedFiles, 0, nullptr};
        faults::hook = &killAtPlannedCall;
        command();
        ::_exit(0);
    }
    // WNOWAIT waits for the end but leaves the child unreaped, so its process number stays taken
    // until reap().
    siginfo_t ended{};
    ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
    return child;
}

void reap(int process) { ::waitpid(static_cast<pid_t>(process), nullptr, 0); }

void runKilledAt(int killAt, const std::function<void()>& command, bool noUnnamedFiles)
{
    reap(runKilledAtUnreaped(killAt, command, noUnnamedFiles));
}

// Numbers found here fit a killed run only if `noUnnamedFiles` is the same there, as a failed
// CreateUnnamed may change the calls that follow.
std::vector<faults::Call> callsOf(const std::function<void()>& command, bool noUnnamedFiles)
{
    std::vector<faults::Call> sequence;
    killPlan = {-1, noUnnamedFiles, 0, &sequence};
    faults::hook = &killAtPlannedCall;
    command();
    faults::hook = nullptr;
    killPlan = {};
    return sequence;
}

std::vector<int> callsOfKind(const std::vector<faults::Call>& sequence, faults::Call kind)
{
    std::vector<int> numbers;
    for (std::size_t n = 0; n < sequence.size(); ++n)
        if (sequence[n] == kind)
            numbers.push_back(static_cast<int>(n));
    return numbers;
}

}  // namespace kelbrin::test

#endif
