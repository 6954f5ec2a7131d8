#include "cli/commands.h"

#include "commands/convert/conversion.h"
#include "cli/compose.h"
#include "cli/consoleprogress.h"
#include "cli/consolereport.h"
#include "cli/dryrun.h"
#include "cli/tally.h"
#include "cli/worklist.h"
#include "frontend/filefilters.h"
#include "commands/playlist/createm3u.h"
#include "commands/tag/folderdefaults.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"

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
                     .compose = composed};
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

void count(Tally& tally, const FileOutcome& outcome)
{
    switch (outcome.kind) {
    case FileOutcome::Kind::Done: ++tally.done; break;
    case FileOutcome::Kind::Refused: ++tally.refused; break;
    case FileOutcome::Kind::Failed:
    case FileOutcome::Kind::FailedAfterAll: ++tally.failed; break;
    case FileOutcome::Kind::Cancelled: tally.cancelled = true; break;
    }
}

void planRun(const Invocation& invocation, const std::vector<FolderWork>& work, ConsoleOutput& output, Tally& tally)
{
    for (const FolderWork& folder : work) {
        if (work.size() > 1)
            output.statusLine(folder.shown);
        for (const std::string& line : folder.cannotOpen) {
            ++tally.failed;
            output.statusLine(line);
        }
        if (folder.names.empty())
            continue;
        const std::string artist = invocation.command == Command::M3u ? playlistArtist(invocation, folder) : "";
        for (const FileOutcome& outcome : planFolder(invocation, folder, artist)) {
            count(tally, outcome);
            if (!outcome.statusLine.empty())
                output.statusLine(outcome.statusLine);
        }
    }
}

void run(const Invocation& invocation, const std::vector<FolderWork>& work, ConsoleOutput& output, Tally& tally)
{
    ConsoleProgress progress(output, countFiles(work));
    int filesBefore = 0;
    for (const FolderWork& folder : work) {
        SelectedList list(folder);
        ConsoleReport report(output);
        BatchContext context{list, report, report, &progress};
        progress.startFolder(filesBefore);
        // Kept apart from the log lines, which the command clears as it starts.
        for (const std::string& line : folder.cannotOpen)
            report.error(line);
        tally.failed += static_cast<int>(folder.cannotOpen.size());
        const BatchResult result = folder.names.empty() ? BatchResult{} : runOnFolder(invocation, folder, context);
        report.print(work.size() > 1 ? folder.shown : std::string());
        filesBefore += static_cast<int>(folder.names.size());
        tally.done += result.done;
        tally.refused += result.refused;
        tally.failed += result.failed + report.missing();
        if (result.cancelled) {
            tally.cancelled = true;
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
    output.statusLine(tally.summary(invocation.dryRun));
    return tally.exitCode();
}

}  // namespace kelbrin::cli
