// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// From the start of a process to its window painted, against a bare Qt
// window that shows one label; under a virtual X server where one is
// installed, as on a desktop, else on the offscreen platform.
#include "bench.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <fstream>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Times programs from just before their start to the first paint of their window: kelbrin's own, a
// bare Qt window and one with a label. The start is read here and the end is printed by the
// program itself, so both sides must use CLOCK_MONOTONIC. startUpRows first settles on a display,
// Xvfb if it proves usable, then runs the three programs in turn and compares their medians. The
// display server and the changed environment variables are undone by destructors.
extern char** environ;

namespace bench {

namespace {

constexpr int Runs = 31;
constexpr double Target = 1.3;

double monotonicNow()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The program prints nanoseconds, which are scaled to seconds here: a start at 100.0 and a printed
// 100250000000 give 0.25 s. The time the program takes to quit is not counted, though the file is
// read only after it has ended.
Seconds timeToShown(const std::vector<std::string>& command, const std::filesystem::path& output)
{
    const double start = monotonicNow();
    runProgram(command, output);
    long long shownAt = 0;
    if (!(std::ifstream(output) >> shownAt))
        throw std::runtime_error(command.front() + " never showed its window");
    return static_cast<double>(shownAt) * 1e-9 - start;
}

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the entries are 0 to 8 and 9 to 13; then `start` becomes 14, past the
    // size of 13, and the loop ends.
    for (std::size_t start = 0, end = 0; start <= folders.size(); start = end + 1) {
        end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// Xvfb on a display of its choosing, told back through a pipe; stopped
// when this goes away.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int ends[2];
        if (pipe(ends) != 0)
            throw std::runtime_error("pipe");
        // The child inherits the write end under the same number, since pipe() does not set
        // close-on-exec, so the number can be passed as an argument.
        const std::string descriptor = std::to_string(ends[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const char* argv[] = {"Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                              "tcp", nullptr};
        const int error = posix_spawnp(&server_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its own write end before reading: otherwise, if Xvfb died
        // without a word, the read would never see the end of the pipe and would block for good.
        close(ends[1]);
        char number[16] = {};
        // posix_spawnp returns its error instead of setting errno. The read waits until Xvfb
        // reports its display number.
        const ssize_t got = error == 0 ? read(ends[0], number, sizeof number - 1) : -1;
        close(ends[0]);
        if (got <= 0)
            throw std::runtime_error("Xvfb did not start");
        // Drops the newline after the number: "99\n" is 3 bytes, 2 are kept, and the display is
        // ":99".
        display_ = ":" + std::string(number, static_cast<std::size_t>(got - (number[got - 1] == '\n' ? 1 : 0)));
    }
    ~VirtualDisplay()
    {
        // The wait after the signal reaps the child, so that no zombie is left and the server is
        // gone when this returns.
        kill(server_, SIGTERM);
        waitpid(server_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

private:
    pid_t server_ = 0;
    std::string display_;
};

// Sets the variables for the children started while this lives.
class ChildEnvironment {
public:
    // Keeps only the pointer to the name, which must outlive this object; the callers here pass
    // literals.
    ChildEnvironment(const char* name, const std::string& value) : name_(name)
    {
        // Copied into a string, because the setenv below may invalidate what getenv returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ChildEnvironment()
    {
        // An unset variable is told apart from an empty one, and is removed again instead of being
        // set to "".
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

std::vector<Row> startUpRows(const std::filesystem::path& work, const std::filesystem::path& programFolder)
{
    const std::string bare = (programFolder / "startup-bare").string();
    const std::string kelbrin = (programFolder / "startup-kelbrin").string();
    const auto shown = work / "shown.txt";

    std::optional<VirtualDisplay> server;
    // Declared after the server, so they are destroyed before it: the variables are restored while
    // the display still exists. The resets below keep the same order.
    std::optional<ChildEnvironment> display, platform;
    if (onPath("Xvfb")) {
        server.emplace();
        display.emplace("DISPLAY", server->display());
        platform.emplace("QT_QPA_PLATFORM", "xcb");
    }
    if (server) {
        // A display that takes no window is no desktop: the offscreen platform then.
        try {
            timeToShown({bare}, shown);
        } catch (const std::runtime_error&) {
            platform.reset();
            display.reset();
            server.reset();
        }
    }
    const std::string where = server ? "Xvfb" : "offscreen";

    std::vector<Seconds> ours, bareTimes, textTimes;
    // Goes one round beyond Runs, as round 0 only warms the caches and is dropped. Running all
    // three programs in each round spreads any drift of the machine's speed over them alike.
    for (int run = 0; run <= Runs; ++run) {
        const Seconds textTime = timeToShown({bare, "--text"}, shown);
        const Seconds ourTime = timeToShown({kelbrin}, shown);
        const Seconds bareTime = timeToShown({bare}, shown);
        if (run == 0)
            continue;
        bareTimes.push_back(bareTime);
        textTimes.push_back(textTime);
        ours.push_back(ourTime);
    }
    const Seconds our = median(ours), empty = median(bareTimes), text = median(textTimes);
    // Only the first row is judged, against the window with a label, which loads fonts too. The
    // second has an empty target, so its `true` is never shown as a verdict.
    return {
        {"Start-up to window shown", our, "1 label", text, "<= 1.3x", our / text <= Target,
         where + "; a bare Qt window showing one label"},
        {"(same)", our, "bare Qt", empty, "", true, where + "; an empty window: no fonts loaded"},
    };
}

}  // namespace bench
