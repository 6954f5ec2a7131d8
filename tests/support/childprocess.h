// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Tests that need a process of their own: a fault that must not reach the
// test runner, a mount namespace, a system tool. POSIX only.
#ifndef _WIN32

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelbrin::test {

// The exit code by which a child says that its test cannot run here.
inline constexpr int ChildSkipped = 77;

// Runs `body` in a child process and returns its exit code (or 128 + signal).
inline int inChild(const std::function<int()>& body)
{
    std::cout.flush();
    const pid_t child = ::fork();
    if (child == 0) {
        int code = 1;
        try {
            code = body();
        } catch (const std::exception& failure) {
            std::cerr << failure.what() << '\n';
        } catch (...) {
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The number of a process of this computer that has ended and been reaped:
// what a run killed before leaves in its hidden names.
inline std::uint64_t endedProcess()
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<std::uint64_t>(child);
}

// A shell command with its output thrown away; its exit status.
inline int shell(const std::string& command)
{
    return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

// While it lives, the process acts as a user without privileges where it
// runs as root, whom no permission bit stops; elsewhere it changes nothing.
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser() : changed_(::geteuid() == 0 && ::seteuid(Nobody) == 0) {}
    ~AsUnprivilegedUser()
    {
        if (changed_ && ::seteuid(0) != 0)
            std::abort();
    }
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    // Gives `path` to that user, so that it may read what it owns, as its owner would.
    static void handOver(const std::string& path)
    {
        if (::geteuid() == 0 && ::chown(path.c_str(), Nobody, static_cast<gid_t>(-1)) != 0)
            std::abort();
    }
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

private:
    // The user id that Debian and most systems give "nobody".
    static constexpr uid_t Nobody = 65534;
    bool changed_;
};

}  // namespace kelbrin::test

#endif
