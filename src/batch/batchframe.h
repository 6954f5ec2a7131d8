#pragma once

#include "frontend/interfaces.h"

#include <string>

namespace kelbrin {

// What a batch command does with one selected file.
class FileWork {
public:
    virtual ~FileWork() = default;
    virtual void process(const std::string& name) = 0;
    // After the last name; not called when there was none.
    virtual void finish() {}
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
};

// Runs `work` on every selected file that exists and reports as the command
// says. Returns whether any file was handed to `work`.
bool runBatch(const BatchCommand& command, BatchContext& context, FileWork& work);

}  // namespace kelbrin
