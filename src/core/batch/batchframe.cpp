#include "batch/batchframe.h"

#include "batch/selectedfiles.h"
#include "files/failurereason.h"
#include "frontend/messages.h"

namespace kelbrin {

namespace {

// Counts an outcome and shows its line; the conversions' write problems also
// get their box.
void report(const FileOutcome& outcome, BatchContext& context, BatchResult& result)
{
    switch (outcome.kind) {
    case FileOutcome::Kind::Done:
        ++result.done;
        break;
    case FileOutcome::Kind::Refused:
        ++result.refused;
        break;
    case FileOutcome::Kind::Failed:
        ++result.failed;
        break;
    case FileOutcome::Kind::FailedAfterAll:
        --result.done;
        ++result.failed;
        break;
    case FileOutcome::Kind::Cancelled:
        result.cancelled = true;
        break;
    }
    if (!outcome.statusLine.empty())
        context.statusLog.addLine(outcome.statusLine);
    if (outcome.writeProblem)
        context.prompts.error(std::string(messages::ProblemsWhileWriting));
}

}  // namespace

BatchResult runBatch(const BatchCommand& command, BatchContext& context, FileWork& work)
{
    NoProgress unwatched;
    Progress& progress = context.progress ? *context.progress : unwatched;
    context.statusLog.clear();
    if (command.showsWaitingLine)
        context.statusLog.addLine(std::string(messages::ConvertingWait));

    BatchResult result;
    SelectedFiles selection(context.fileList, context.prompts);
    result.selected = selection.Count();
    for (std::string name = selection.Next(); !name.empty(); name = selection.Next()) {
        if (progress.cancelRequested()) {
            result.cancelled = true;
            break;
        }
        progress.fileStarted(result.handled(), result.selected, name);
        clearSystemFailure();
        report(work.process(name, progress), context, result);
        for (const FileOutcome& outcome : work.settle(false))
            report(outcome, context, result);
        if (result.cancelled)
            break;
    }
    result.found = selection.Found();
    // Files already written keep what they got, also when cancelled.
    if (result.found)
        for (const FileOutcome& outcome : work.settle(true))
            report(outcome, context, result);
    // A Cancel during the last file still keeps what is written for all of them.
    if (result.found && progress.cancelRequested())
        result.cancelled = true;
    if (result.found && !result.cancelled)
        for (const FileOutcome& outcome : work.finish())
            report(outcome, context, result);

    progress.filesDone();
    if (command.showsWaitingLine)
        context.statusLog.deleteFirstLine();
    if (result.cancelled)
        context.statusLog.addLine(messages::cancelled(result.handled(), result.selected));
    else if (!result.found)
        context.prompts.error(std::string(messages::ChooseTheFile));
    else if (command.completionLine.empty())
        context.prompts.information(std::string(messages::ConversionCompleted));
    else
        context.statusLog.addLine(command.completionLine);

    if (command.reReadsList)
        context.fileList.reRead();
    return result;
}

}  // namespace kelbrin
