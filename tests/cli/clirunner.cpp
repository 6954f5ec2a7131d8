// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "clirunner.h"

#include <fcntl.h>
#include <pty.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <sstream>
#include <stdexcept>

namespace kelbrin::test {

namespace {

constexpr int ReadEnd = 0;
constexpr int WriteEnd = 1;

// The result only borrows its pointers: `program` and `arguments` must outlive it and stay
// unchanged until execv has run. For "cut" and "a.mp3" it holds the program's path, "cut", "a.mp3"
// and a null pointer.
std::vector<char*> argumentVector(const std::string& program, std::vector<std::string>& arguments)
{
    std::vector<char*> result;
    result.push_back(const_cast<char*>(program.c_str()));
    for (std::string& argument : arguments)
        result.push_back(argument.data());
    // execv gets no count; the null pointer is what ends the list.
    result.push_back(nullptr);
    return result;
}

}  // namespace

std::filesystem::path cliPath() { return KELBRIN_CLI_PATH; }

// A final newline adds no empty line: "a\nb\n" gives "a" and "b", and empty text gives no lines at
// all.
std::vector<std::string> CliRun::errLines() const
{
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

CliRun runCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder)
{
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        throw std::runtime_error("pipe");
    const std::string program = cliPath().string();
    // argv needs writable strings, which the const `arguments` cannot give.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv = argumentVector(program, copies);
    const pid_t child = ::fork();
    if (child == 0) {
        const int empty = ::open("/dev/null", O_RDONLY);
        ::dup2(empty, STDIN_FILENO);
        ::dup2(outPipe[WriteEnd], STDOUT_FILENO);
        ::dup2(errPipe[WriteEnd], STDERR_FILENO);
        ::close(outPipe[ReadEnd]);
        ::close(errPipe[ReadEnd]);
        // _exit, unlike exit, leaves alone the exit handlers and unflushed stdio buffers that the
        // child inherited from the test process. A missing folder and a failed execv both end as
        // exit code 127.
        if (::chdir(workingFolder.c_str()) != 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[WriteEnd]);
    ::close(errPipe[WriteEnd]);

    // The parent's write ends had to be closed first: a pipe reports its end only when no process
    // holds it open for writing.
    CliRun run;
    std::array<pollfd, 2> fds{{{outPipe[ReadEnd], POLLIN, 0}, {errPipe[ReadEnd], POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&run.out, &run.err};
    int open = 2;
    // Both pipes are drained side by side. Reading one to its end first could hang, with the child
    // blocked on the other, full pipe.
    while (open > 0) {
        if (::poll(fds.data(), fds.size(), -1) < 0)
            break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up sets revents too, even though only POLLIN was asked for, so the read below
            // gets to see the end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                // poll ignores negative descriptors.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by a signal is mapped as shells do it: signal 11 gives 139.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

CliRun runCliOnTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder)
{
    const std::string program = cliPath().string();
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv = argumentVector(program, copies);
    int terminal = -1;
    // The child's standard input is this terminal too, and `err` stays empty because both outputs
    // arrive mixed.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0)
        throw std::runtime_error("forkpty");
    if (child == 0) {
        if (::chdir(workingFolder.c_str()) != 0)
            ::_exit(127);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    CliRun run;
    char buffer[4096];
    // The terminal reports an error instead of the end once the child is gone.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
        run.out.append(buffer, static_cast<std::size_t>(got));
    ::close(terminal);
    // Waiting comes after reading, since a child with much output would otherwise block on a full
    // terminal and never exit.
    int status = 0;
    ::waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace kelbrin::test
