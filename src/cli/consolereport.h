#pragma once

#include "cli/consoleoutput.h"
#include "batch/interfaces.h"

#include <string>
#include <vector>

namespace kelbrin::cli {

// The status log and the boxes of one folder's command. It keeps the log as
// the window would show it once the command is over (the waiting line gone)
// and prints it then, the boxes' texts in their places, under the folder's
// name when the run covers several folders. The not-found question is
// answered OK and counted: a name given that is not there is a failure.
class ConsoleReport : public StatusLog, public Prompts {
public:
    explicit ConsoleReport(ConsoleOutput& output) : output_(output) {}

    void clear() override;
    void addLine(const std::string& line) override;
    void deleteFirstLine() override;

    void error(const std::string& text) override;
    void information(const std::string& text) override;
    bool askToGoOn(const std::string& text) override;
    void beep() override {}

    int missing() const { return missing_; }
    // Prints what was collected and starts afresh.
    void print(const std::string& heading);

private:
    struct Entry {
        std::string text;
        bool inLog;  // false: a box's text
    };
    void add(const std::string& text, bool inLog);

    ConsoleOutput& output_;
    std::vector<Entry> entries_;
    int missing_ = 0;
};

// A box's text on one line: the window sets its note apart by a blank line.
std::string oneLine(const std::string& text);

}  // namespace kelbrin::cli
