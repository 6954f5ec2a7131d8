// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/fileoutcome.h"
#include "batch/outcomesink.h"
#include "batch/progress.h"
#include "files/listedfiles.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kelbrin {

// What a batch command does with one file, and what came of it. The frame
// counts the outcome and passes it on; the work only says it.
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

// The files a batch command works on, and who hears what became of them.
struct BatchContext {
    // Names are taken relative to this folder.
    std::filesystem::path folder;
    // In the order they are worked on; each was a file when they were chosen.
    std::vector<std::string> names;
    OutcomeSink& outcomes;
    // Null when nobody watches the work.
    Progress* progress = nullptr;
    // Where a walk listed the names, what it saw of the folder and of them:
    // the work then opens no name through a link, and none that no longer
    // leads to the file listed. Null for names the user chose, which are
    // followed.
    const ListedFiles* listed = nullptr;

    // How the work opens the file `name` (see Listed).
    Listed listedAs(const std::string& name) const { return listed ? listed->identityOf(name) : Listed{}; }
};

// What a batch came to, for a summary.
struct BatchResult {
    bool found = false;   // some file was handed to the work
    int selected = 0;     // the files there were to work on
    int done = 0;
    int unchanged = 0;
    int refused = 0;
    int failed = 0;
    bool cancelled = false;

    int handled() const { return done + unchanged + refused + failed; }
    explicit operator bool() const { return found; }
};

// Runs `work` on every name, one after the other, and tells each outcome as
// soon as it is known. A cancel stops it between files, or between the blocks
// of a copy. What is shown of it, and how, is the front end's.
BatchResult runBatch(BatchContext& context, FileWork& work);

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
