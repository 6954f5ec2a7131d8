#pragma once

#include <cstddef>
#include <string>

namespace kelbrin::cli {

// Standard error for people (status lines, the summary, a progress line on
// a terminal) and standard output for results that scripts read.
class ConsoleOutput {
public:
    ConsoleOutput(bool quiet, bool showsProgress, int columns);
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    void statusLine(const std::string& line);
    void result(const std::string& line);
    // Replaces the progress line; nothing when it is not shown.
    void progressLine(const std::string& line);
    void clearProgress();
    bool showsProgress() const { return showsProgress_; }

private:
    bool quiet_;
    bool showsProgress_;
    std::size_t columns_;
    std::size_t progressShown_ = 0;
};

}  // namespace kelbrin::cli
