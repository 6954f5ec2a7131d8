// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/batch/windowbatch.h"

#include "batch/outcomesink.h"
#include "commands/convert/conversion.h"
#include "commands/playlist/createm3u.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "texts/messages.h"
#include "gui/batch/selectedfiles.h"

namespace kelbrin::window {

namespace {

// Each file's line in the status log as it finishes; the conversions' write
// problems also get their box.
class StatusLogOutcomes : public OutcomeSink {
public:
    explicit StatusLogOutcomes(WindowContext& context) : context_(context) {}

    void fileFinished(const std::string&, const FileOutcome& outcome) override
    {
        // A file that finishes without a status line adds nothing to the log, but its write
        // problem still gets the box.
        if (!outcome.statusLine.empty())
            context_.statusLog.addLine(outcome.statusLine);
        if (outcome.writeProblem)
            context_.prompts.error(std::string(messages::ProblemsWhileWriting));
    }

private:
    WindowContext& context_;
};

// Uses the selection up: Next only moves forward, so a second call on the same selection would
// give an empty list.
std::vector<std::string> selectedNames(SelectedFiles& selection)
{
    std::vector<std::string> names;
    for (std::string name = selection.Next(); !name.empty(); name = selection.Next())
        names.push_back(std::move(name));
    return names;
}

}  // namespace

// The command runs synchronously between the opening and closing of the log, and its result goes
// back to the caller unchanged.
BatchResult runInWindow(const WindowCommand& words, WindowContext& context,
                        const std::function<BatchResult(BatchContext&)>& command)
{
    context.statusLog.clear();
    // Added straight after the clearing, so that it is the log's first line, which the removal
    // below counts on.
    if (words.showsWaitingLine)
        context.statusLog.addLine(std::string(messages::ConvertingWait));

    // Missing files are asked about here, before the command starts. Cancel ends only the scan:
    // the command still runs on the names taken so far, perhaps none.
    SelectedFiles selection(context.fileList, context.prompts);
    StatusLogOutcomes outcomes(context);
    BatchContext work{context.fileList.folder(), selectedNames(selection), outcomes, context.progress};
    const BatchResult result = command(work);

    // Goes by position, not by text: the files' own lines were added after the waiting line and
    // stay.
    if (words.showsWaitingLine)
        context.statusLog.deleteFirstLine();
    // Cancellation is tested first, so a cancelled run is reported as such even when found is
    // false.
    if (result.cancelled)
        context.statusLog.addLine(messages::cancelled(result.handled(), result.selected));
    else if (!result.found)
        context.prompts.error(std::string(messages::ChooseTheFile));
    else if (words.completionLine.empty())
        context.prompts.information(std::string(messages::ConversionCompleted));
    else
        context.statusLog.addLine(words.completionLine);

    // The flag alone decides, so the list is also read again after a cancelled run or one that
    // found nothing.
    if (words.reReadsList)
        context.fileList.reRead();
    return result;
}

namespace {

const WindowCommand Conversion{.showsWaitingLine = true, .completionLine = {}, .reReadsList = true};

WindowCommand closingWith(std::string_view line, bool reReadsList = true)
{
    return {.showsWaitingLine = false, .completionLine = std::string(line), .reReadsList = reReadsList};
}

}  // namespace

// The qualified call goes to the core command of the same name, not back to this function.
BatchResult runConvert(WindowContext& context)
{
    return runInWindow(Conversion, context, [](BatchContext& work) { return kelbrin::runConvert(work); });
}

BatchResult runToMp3(WindowContext& context)
{
    return runInWindow(Conversion, context, [](BatchContext& work) { return kelbrin::runToMp3(work); });
}

BatchResult runSetTag(WindowContext& context, const TagInputs& inputs)
{
    // Set Tag leaves the list as it is, selection included.
    return runInWindow(closingWith(messages::TagsInserted, false), context,
                       [&inputs](BatchContext& work) { return kelbrin::runSetTag(work, inputs); });
}

// The text is captured by reference, which holds because runInWindow calls the command before it
// returns and keeps no copy of it.
BatchResult runCreateM3u(WindowContext& context, const std::string& artistText)
{
    return runInWindow(closingWith(messages::M3uWritten), context,
                       [&artistText](BatchContext& work) { return kelbrin::runCreateM3u(work, artistText); });
}

BatchResult runRemoveExcl(WindowContext& context)
{
    return runInWindow(closingWith(messages::ExclRemoved), context,
                       [](BatchContext& work) { return kelbrin::runRemoveExcl(work); });
}

BatchResult runRemoveExclExcls(WindowContext& context)
{
    return runInWindow(closingWith(messages::ExclExclsRemoved), context,
                       [](BatchContext& work) { return kelbrin::runRemoveExclExcls(work); });
}

}  // namespace kelbrin::window
