/*
 * Drives one batch command: each selected name goes to the work object in turn, then the outcome
 * is reported by box or status line.
 */
#include "batch/batchframe.h"

#include "frontend/messages.h"
#include "batch/selectedfiles.h"
#include "files/failurereason.h"

namespace kelbrin {

bool runBatch(const BatchCommand& command, BatchContext& context, FileWork& work)
{
    context.statusLog.clear();
    if (command.showsWaitingLine)
        context.statusLog.addLine(std::string(messages::ConvertingWait));

    SelectedFiles selection(context.fileList, context.prompts);
    for (std::string name = selection.Next(); !name.empty(); name = selection.Next()) {
        // Drops a failure left by an earlier file, so it cannot pass for this one's.
        clearSystemFailure();
        work.process(name);
    }
    if (selection.Found())
        work.finish();

    // Goes before the completion line is added.
    if (command.showsWaitingLine)
        context.statusLog.deleteFirstLine();
    if (!selection.Found())
        context.prompts.error(std::string(messages::ChooseTheFile));
    else if (command.completionLine.empty())
        context.prompts.information(std::string(messages::ConversionCompleted));
    else
        context.statusLog.addLine(command.completionLine);

    // Waits until the loop is over, since the selection draws on this list.
    if (command.reReadsList)
        context.fileList.reRead();
    return selection.Found();
}

}  // namespace kelbrin
