#pragma once

#include <string>

namespace kelbrin {

// What became of one file of a batch command, for the window to show.
struct FileOutcome {
    // The status line for a refused or failed file; empty when all went well.
    std::string statusLine;
    // The output could not be written: the conversions also show a box.
    bool writeProblem = false;

    bool succeeded() const { return statusLine.empty(); }
};

}  // namespace kelbrin
