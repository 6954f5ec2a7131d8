#pragma once

#include "batch/fileoutcome.h"
#include "batch/interfaces.h"
#include "batch/progress.h"

#include <string>
#include <vector>

namespace kelbrin {

// What a batch command does with one selected file, and what came of it.
// The frame shows the outcome; the work only says it.
class FileWork {
public:
    virtual ~FileWork() = default;
    virtual FileOutcome process(const std::string& name, Progress& progress) = 0;
    // After the last name, unless the command was cancelled; not called when
    // there was none. Outcomes of what the command writes for all files at once.
    virtual std::vector<FileOutcome> finish() { return {}; }
    // Outcomes that come late: files handed on, and counted as done, whose
    // outputs could not take their places after all (see OutputGroup). Asked
    // after each file, and once more after the last one, also when the
    // command was cancelled, with `everything`: what waits is settled now.
    virtual std::vector<FileOutcome> settle(bool everything)
    {
        (void)everything;
        return {};
    }
};

// How a command uses the frame that all batch commands share.
struct BatchCommand {
    // The conversions show a waiting line while they run.
    bool showsWaitingLine = false;
    // The status line that reports completion; empty for the
    // "Conversion completed" box.
    std::string completionLine;
    // Every command but Set Tag lists the folder again afterwards.
    bool reReadsList = true;
};

struct BatchContext {
    FileList& fileList;
    StatusLog& statusLog;
    Prompts& prompts;
    // Null when nobody watches the work.
    Progress* progress = nullptr;
};

// What a batch came to, for a summary.
struct BatchResult {
    bool found = false;   // some file was handed to the work
    int selected = 0;     // the files that were there to work on
    int done = 0;
    int refused = 0;
    int failed = 0;
    bool cancelled = false;

    int handled() const { return done + refused + failed; }
    explicit operator bool() const { return found; }
};

// Runs `work` on every selected file that exists, one after the other, shows
// every outcome's line and reports as the command says. A cancel stops it
// between files, or between the blocks of a copy; the last line then says so.
BatchResult runBatch(const BatchCommand& command, BatchContext& context, FileWork& work);

// The file work of the commands that do one thing per file.
template <typename Function>
class EachFile : public FileWork {
public:
    explicit EachFile(Function function) : function_(std::move(function)) {}
    FileOutcome process(const std::string& name, Progress& progress) override { return function_(name, progress); }

private:
    Function function_;
};

}  // namespace kelbrin
