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
#include "files/recovery.h"
#include "frontend/filefilters.h"
#include "texts/messages.h"

#include <set>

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

// The folder defaults of the folder as the user reaches it, links as named.
FolderDefaults defaultsOf(const FolderWork& work)
{
    return folderDefaults(work.named.empty() ? work.folder : work.named);
}

// Set Tag as the command line asks it: the title from the name (unless
// --keep-title), Artist and Album from the options or the folder names, the
// rest only where given (--clear-others: every field, as the window writes
// them). The folder a recursive run was given is no album: its own files
// keep their artist and album.
TagInputs tagInputsFor(const Invocation& invocation, const FolderWork& work)
{
    const bool folderGiven = work.belowGiven && work.belowGiven->empty();
    const FolderDefaults defaults = defaultsOf(work);
    const auto given = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        return text ? std::optional<std::string>(composed(*text)) : std::nullopt;
    };
    TagInputs::Given fields{.title = !invocation.keepTitle,
                            .artist = given(folderGiven ? invocation.artist : invocation.artist.value_or(defaults.artist)),
                            .album = given(folderGiven ? invocation.album : invocation.album.value_or(defaults.album)),
                            .year = given(invocation.year),
                            .comment = given(invocation.comment),
                            .clearsGenre = invocation.clearOthers};
    if (invocation.clearOthers) {
        fields.year = fields.year.value_or(std::string());
        fields.comment = fields.comment.value_or(std::string());
    }
    return TagInputs{.compose = composed, .addId3v2 = invocation.addId3v2, .onlyGiven = fields};
}

// The Create .m3u command takes the Artist field as it stands.
std::string playlistArtist(const Invocation& invocation, const FolderWork& work)
{
    return invocation.artist.value_or(defaultsOf(work).artist);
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
        for (const std::string& line : work_.recovered)
            problem(line);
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
                output_.result(doneLine(name, outcome));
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

    // A file as -v names it: in a recursive run by its path below the
    // folder given, else as the user reaches it.
    std::string verboseName(const std::string& name) const
    {
        return pathBelowGiven(work_, name).value_or(shownPath(work_, name));
    }

    std::string doneLine(const std::string& name, const FileOutcome& outcome) const
    {
        const std::string shown = verboseName(name);
        switch (invocation_.command) {
        case Command::Convert: return texts::wrote(verboseName(utf8FromPath(wrappedName(pathFromUtf8(name)))));
        case Command::ToMp3: return texts::wrote(verboseName(utf8FromPath(extractedName(pathFromUtf8(name)))));
        case Command::Tag: return texts::tagged(shown, outcome.changes);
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

// A playlist also goes into the folder above each album: that folder is
// recovered too before anything is written there, once a run.
void recoverFolderAbove(const FolderWork& folder, std::set<std::filesystem::path>& recovered, ConsoleOutput& output)
{
    const std::filesystem::path above = folder.folder.parent_path();
    if (above.empty() || !recovered.insert(above).second)
        return;
    for (const std::string& line : messages::recoveryLines(recoverFolder(above)))
        output.statusLine(line);
}

void run(const Invocation& invocation, const std::vector<FolderWork>& work, ConsoleOutput& output, Tally& tally)
{
    // gatherWork has recovered the folders of the run.
    std::set<std::filesystem::path> recovered;
    for (const FolderWork& folder : work)
        recovered.insert(folder.folder);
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
        if (invocation.command == Command::M3u)
            recoverFolderAbove(folder, recovered, output);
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
                                                    invocation.recursive,
                                                    invocation.dryRun ? Recovery::Foretold : Recovery::First);
    Tally tally;
    if (invocation.dryRun)
        planRun(invocation, work, output, tally);
    else
        run(invocation, work, output, tally);
    output.statusLine(tally.summary(texts::changedWord(invocation.command), invocation.dryRun));
    return tally.exitCode();
}

}  // namespace kelbrin::cli
