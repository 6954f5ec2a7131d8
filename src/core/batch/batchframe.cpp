// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batchframe.h"

#include "files/failurereason.h"

namespace kelbrin {

namespace {

// Counts an outcome and tells it.
void report(const std::string& name, const FileOutcome& outcome, BatchContext& context, BatchResult& result)
{
    switch (outcome.kind) {
    case FileOutcome::Kind::Done:
        ++result.done;
        break;
    case FileOutcome::Kind::Unchanged:
        ++result.unchanged;
        break;
    case FileOutcome::Kind::Refused:
        ++result.refused;
        break;
    case FileOutcome::Kind::Failed:
        ++result.failed;
        break;
    case FileOutcome::Kind::FailedAfterAll:
        // The file was counted as done earlier, so it moves between counters and handled() stays
        // the same: 3 done and 0 failed become 2 and 1.
        --result.done;
        ++result.failed;
        break;
    case FileOutcome::Kind::Cancelled:
        result.cancelled = true;
        break;
    }
    context.outcomes.fileFinished(name, outcome);
}

}  // namespace

BatchResult runBatch(BatchContext& context, FileWork& work)
{
    // Stands in when nobody watches, so the calls below need no null check.
    NoProgress unwatched;
    Progress& progress = context.progress ? *context.progress : unwatched;
    BatchResult result;
    result.selected = static_cast<int>(context.names.size());
    result.found = !context.names.empty();
    for (const std::string& name : context.names) {
        if (progress.cancelRequested()) {
            result.cancelled = true;
            break;
        }
        // Passes the number of files already counted: with two of five handled, the third starts
        // with 2 and 5.
        progress.fileStarted(result.handled(), result.selected, name);
        clearSystemFailure();
        report(name, work.process(name, progress), context, result);
        for (const FileOutcome& outcome : work.settle(false))
            report({}, outcome, context, result);
        // Checked only after settle, so outcomes that became known during a cancelled file are
        // still reported.
        if (result.cancelled)
            break;
    }
    // Files already written keep what they got, also when cancelled.
    if (result.found)
        for (const FileOutcome& outcome : work.settle(true))
            report({}, outcome, context, result);
    // A Cancel during the last file still keeps what is written for all of them.
    if (result.found && progress.cancelRequested())
        result.cancelled = true;
    // Runs after the final settle, so late failures are already counted when the work writes for
    // all files at once. A cancel from the loop, from a settled outcome or from the check above
    // skips it.
    if (result.found && !result.cancelled)
        for (const FileOutcome& outcome : work.finish())
            report({}, outcome, context, result);
    // Reached on every return path, also with no names or after a cancel.
    progress.filesDone();
    return result;
}

}  // namespace kelbrin
