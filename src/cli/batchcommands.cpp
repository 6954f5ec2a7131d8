// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include "batch/outcomesink.h"
#include "cli/clitexts.h"
#include "cli/compose.h"
#include "cli/consoleprogress.h"
#include "cli/dryrun.h"
#include "cli/tally.h"
#include "cli/worklist.h"
#include "commands/convert/conversion.h"
#include "commands/playlist/createm3u.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/folderdefaults.h"
#include "commands/tag/updatetag.h"
#include "files/filesystem.h"
#include "frontend/filefilters.h"
#include "texts/messages.h"

namespace kelbrin::cli {

namespace {

// The files of a folder that the window would list for the command, with
// the filter a user would choose for it.
std::string_view maskFor(Command command)
{
    switch (command) {
    case Command::Convert: return filters::Mp3.mask;
    case Command::ToMp3: return filters::Wave.mask;
    default: return filters::Audio.mask;
    }
}

// The Set Tag fields as the window holds them for a folder just opened:
// Artist and Album from the folder names unless given, all composed.
TagInputs tagInputsFor(const Invocation& invocation, const FolderWork& work)
{
    const FolderDefaults defaults = folderDefaults(work.folder);
    return TagInputs{.artist = composed(invocation.artist.value_or(defaults.artist)),
                     .album = composed(invocation.album.value_or(defaults.album)),
                     .year = composed(invocation.year.value_or(std::string())),
                     .comment = composed(invocation.comment.value_or(std::string())),
                     .previous = invocation.previous,
                     .noName = invocation.keepTitle,
                     .compose = composed,
                     .addId3v2 = invocation.addId3v2};
}

// The Create .m3u command takes the Artist field as it stands.
std::string playlistArtist(const Invocation& invocation, const FolderWork& work)
{
    return invocation.artist.value_or(folderDefaults(work.folder).artist);
}

BatchResult runOnFolder(const Invocation& invocation, const FolderWork& work, BatchContext& context)
{
    switch (invocation.command) {
    case Command::Convert: return runConvert(context);
    case Command::ToMp3: return runToMp3(context);
    case Command::Tag: return runSetTag(context, tagInputsFor(invocation, work));
    case Command::M3u: return runCreateM3u(context, playlistArtist(invocation, work));
    case Command::RemoveMark:
        return invocation.mark == ExclMark ? runRemoveExcl(context) : runRemoveExclExcls(context);
    default: return {};
    }
}

// Speaks of one folder's files as they finish: problems on standard error,
// under the folder's name when the run covers several, and with -v each file
// changed on standard output.
class FolderReport : public OutcomeSink {
public:
    FolderReport(const Invocation& invocation, const FolderWork& work, bool headed, ConsoleOutput& output, Tally& tally)
        : invocation_(invocation), work_(work), headed_(headed), output_(output), tally_(tally)
    {
    }

    // Lines about the folder's names that never reach a command. False when
    // the command must not work in the folder at all: the walk listed it,
    // and its name now leads elsewhere.
    bool beforeRun()
    {
        for (const std::string& line : work_.cannotOpen) {
            problem(line);
            ++tally_.failed;
        }
        for (const std::string& name : work_.linksNotFollowed) {
            problem(texts::linkNotFollowed(name));
            ++tally_.skipped;
        }
        for (const std::string& name : work_.changedSince)
            problem(messages::leftChangedSince(name));
        if (work_.names.empty())
            return true;
        const FailureReason changed = whyNotWorkIn(work_);
        if (changed.empty())
            return true;
        problem(messages::withReason(messages::cannotOpen(work_.shown), changed));
        ++tally_.failed;
        return false;
    }

    void fileFinished(const std::string& name, const FileOutcome& outcome) override
    {
        switch (outcome.kind) {
        case FileOutcome::Kind::Done:
            ++tally_.changed;
            if (invocation_.verbose && !name.empty())
                output_.result(doneLine(name));
            break;
        case FileOutcome::Kind::Unchanged: ++tally_.unchanged; break;
        case FileOutcome::Kind::Refused:
        case FileOutcome::Kind::Failed: ++tally_.failed; break;
        case FileOutcome::Kind::FailedAfterAll:
            --tally_.changed;
            ++tally_.failed;
            break;
        case FileOutcome::Kind::Cancelled: tally_.cancelled = true; break;
        }
        if (!outcome.statusLine.empty())
            problem(oneLine(outcome.statusLine));
    }

private:
    void problem(const std::string& line)
    {
        if (headed_ && !headingShown_)
            output_.statusLine(work_.shown);
        headingShown_ = true;
        output_.statusLine(line);
    }

    std::string doneLine(const std::string& name) const
    {
        const std::string shown = shownPath(work_, name);
        switch (invocation_.command) {
        case Command::Convert: return texts::wrote(shownPath(work_, utf8FromPath(wrappedName(pathFromUtf8(name)))));
        case Command::ToMp3: return texts::wrote(shownPath(work_, utf8FromPath(extractedName(pathFromUtf8(name)))));
        case Command::Tag: return texts::tagged(shown);
        case Command::RemoveMark: return texts::renamed(shown, withoutSuffix(name, invocation_.mark));
        default: return texts::listed(shown);
        }
    }

    const Invocation& invocation_;
    const FolderWork& work_;
    bool headed_;
    ConsoleOutput& output_;
    Tally& tally_;
    bool headingShown_ = false;
};

void planRun(const Invocation& invocation, const std::vector<FolderWork>& work, ConsoleOutput& output, Tally& tally)
{
    for (const FolderWork& folder : work) {
        FolderReport report(invocation, folder, work.size() > 1, output, tally);
        if (!report.beforeRun())
            continue;
        FolderInputs inputs;
        if (invocation.command == Command::M3u)
            inputs.artist = playlistArtist(invocation, folder);
        if (invocation.command == Command::Tag)
            inputs.tag = tagInputsFor(invocation, folder);
        const FolderPlan plan = planFolder(invocation, folder, inputs);
        const auto say = [&](const FileOutcome& planned, bool countsAsFile) {
            if (planned.kind == FileOutcome::Kind::Done) {
                tally.changed += countsAsFile ? 1 : 0;
                if (!planned.statusLine.empty())
                    output.result(planned.statusLine);
                return;
            }
            report.fileFinished({}, planned);
        };
        for (const FileOutcome& planned : plan.files)
            say(planned, true);
        for (const FileOutcome& planned : plan.playlists)
            say(planned, false);
    }
}

void run(const Invocation& invocation, const std::vector<FolderWork>& work, ConsoleOutput& output, Tally& tally)
{
    ConsoleProgress progress(output, countFiles(work), totalBytes(work));
    int filesBefore = 0;
    int handled = 0;
    for (const FolderWork& folder : work) {
        FolderReport report(invocation, folder, work.size() > 1, output, tally);
        const bool worksHere = report.beforeRun();
        if (folder.names.empty())
            continue;
        if (!worksHere) {
            filesBefore += static_cast<int>(folder.names.size());
            continue;
        }
        BatchContext context{folder.folder, folder.names, report, &progress, folder.listed ? &*folder.listed : nullptr};
        progress.startFolder(filesBefore);
        const BatchResult result = runOnFolder(invocation, folder, context);
        filesBefore += static_cast<int>(folder.names.size());
        handled += result.handled();
        if (result.cancelled) {
            tally.cancelled = true;
            output.statusLine(messages::cancelled(handled, countFiles(work)));
            break;
        }
    }
}

}  // namespace

int runBatchCommand(const Invocation& invocation, ConsoleOutput& output)
{
    const std::vector<FolderWork> work = gatherWork(invocation.operands, maskFor(invocation.command),
                                                    invocation.recursive);
    Tally tally;
    if (invocation.dryRun)
        planRun(invocation, work, output, tally);
    else
        run(invocation, work, output, tally);
    output.statusLine(tally.summary(texts::changedWord(invocation.command), invocation.dryRun));
    return tally.exitCode();
}

}  // namespace kelbrin::cli
