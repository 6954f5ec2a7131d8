// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/batchframe.h"
#include "batch/progress.h"
#include "commands/tag/taginputs.h"
#include "gui/batch/interfaces.h"

#include <functional>
#include <string>

// The batch commands as the main window runs them: on the selection of its
// file list, telling each file's outcome in the status log, and closing as
// the window closes a command (its last line or box, the beep and question
// for a file that has gone, the list read again). No Qt here: the core's
// tests run the commands the window's way through these.
namespace kelbrin::window {

struct WindowContext {
    FileList& fileList;
    StatusLog& statusLog;
    Prompts& prompts;
    // Null when nobody watches the work.
    Progress* progress = nullptr;
};

// How the window closes a command.
struct WindowCommand {
    // The conversions show a waiting line while they run.
    bool showsWaitingLine = false;
    // The status line that reports completion; empty for the
    // "Conversion completed" box.
    std::string completionLine;
    // Every command but Set Tag lists the folder again afterwards.
    bool reReadsList = true;
};

// Runs `command`, a core command, on the selected files that exist, as the
// window does.
BatchResult runInWindow(const WindowCommand& words, WindowContext& context,
                        const std::function<BatchResult(BatchContext&)>& command);

BatchResult runConvert(WindowContext& context);
BatchResult runToMp3(WindowContext& context);
BatchResult runSetTag(WindowContext& context, const TagInputs& inputs);
BatchResult runCreateM3u(WindowContext& context, const std::string& artistText);
BatchResult runRemoveExcl(WindowContext& context);
BatchResult runRemoveExclExcls(WindowContext& context);

}  // namespace kelbrin::window
