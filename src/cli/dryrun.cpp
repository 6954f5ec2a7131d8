// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/dryrun.h"

#include "commands/convert/conversion.h"
#include "cli/clitexts.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/outputfile.h"
#include "texts/messages.h"
#include "commands/playlist/playlistplan.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "commands/tag/utf8text.h"

namespace kelbrin::cli {

namespace {

using Plan = std::vector<FileOutcome>;

// Looks at the name itself and does not follow a link, so a link whose target is gone still counts
// as taken. A failed lookup is reported through `error` instead of being thrown.
bool nameTaken(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Wraps a finished line as the outcome of a file the plan found nothing against.
FileOutcome done(std::string line) { return {std::move(line), false, FileOutcome::Kind::Done}; }

// A file as a plan's line names it: in a recursive run by its path below
// the folder given, else by its name.
std::string lineName(const FolderWork& work, const std::string& name)
{
    return pathBelowGiven(work, name).value_or(name);
}

// How the run will open the file `name`, and so the plan.
Listed listedAs(const FolderWork& work, const std::string& name)
{
    return work.listed ? work.listed->identityOf(name) : Listed{};
}

// Convert and "to Mp3": the output of each input the command takes.
FileOutcome planConverting(const FolderWork& work, const std::string& name, bool wraps)
{
    // Filled by planConversion. Its refusals are passed on as they are; otherwise the line names
    // the output, not the input, since that is what would be written or replaced.
    std::filesystem::path output;
    const FileOutcome outcome = planConversion(work.folder, name, wraps, output, listedAs(work, name));
    if (!outcome.succeeded())
        return outcome;
    return done(plannedOutput(output, lineName(work, utf8FromPath(output.filename()))));
}

// The fields field by field; then what becomes of the file beyond them: a
// new ID3v2 tag, a file written anew, an ID3v2 tag left as it is.
FileOutcome planSetTag(const std::filesystem::path& input, const std::string& shownName, const TagInputs& inputs,
                       const Listed& listed)
{
    // Without a record there is nothing to write, and the plan's own outcome says why. Otherwise
    // the notes are joined to the line with "; ", in a fixed order after the field changes, and
    // planTag's own status line, if it has one, comes last.
    const TagPlan plan = planTag(input, inputs, listed);
    if (!plan.record)
        return plan.outcome;
    std::string line = texts::wouldTag(shownName, plan.changes);
    if (plan.addsId3v2)
        line += "; " + texts::newId3v2Tag(plan.id3v2Version);
    if (plan.rewritesFile)
        line += "; " + std::string(texts::WrittenAnew);
    if (!plan.outcome.statusLine.empty())
        line += "; " + plan.outcome.statusLine;
    return done(std::move(line));
}

FileOutcome planRenaming(const FolderWork& work, const std::string& name, std::string_view mark)
{
    // A file that would not be renamed keeps the outcome the plan gave it. In a recursive run the
    // old name is shown with its path, the new one as the bare name.
    const SuffixRemovalPlan plan = planSuffixRemoval(work.folder, name, mark, listedAs(work, name));
    return plan.renames() ? done(texts::wouldRename(lineName(work, name), plan.newName)) : plan.outcome;
}

void planPlaylistsOf(Plan& plan, const FolderWork& work, const std::string& artist)
{
    // Each playlist gets a line of its own, so one that can't be written is reported as failed,
    // with its reason and code, while the others are still planned.
    for (const PlannedPlaylist& playlist : plannedPlaylists(planPlaylists(work.folder, artist))) {
        plan.push_back(playlist.refusal.empty()
                           ? done(plannedOutput(playlist.path, playlist.name))
                           : FileOutcome::failed(messages::withReason(messages::cannotWrite(playlist.name),
                                                                      playlist.refusal),
                                                 playlist.refusal.code));
    }
}

}  // namespace

// The path decides between "replace" and "write"; the name is only what the line shows, and may be
// a longer path below the folder given.
std::string plannedOutput(const std::filesystem::path& path, const std::string& name)
{
    return nameTaken(path) ? texts::wouldReplace(name) : texts::wouldWrite(name);
}

// Goes through the names in order and makes the same kind of outcome a run would give, using the
// plan functions of the commands themselves and writing nothing here. Files and playlists are kept
// in separate lists of the result.
FolderPlan planFolder(const Invocation& invocation, const FolderWork& work, const FolderInputs& inputs)
{
    FolderPlan folderPlan;
    Plan& plan = folderPlan.files;
    // Set once a name proves to be an existing file. If all the names given for m3u are missing,
    // no playlist is planned.
    bool anyFile = false;
    for (const std::string& name : work.names) {
        const std::filesystem::path input = work.folder / pathFromUtf8(name);
        if (!isExistingFile(input)) {
            // A missing file becomes a failure in its place in the list, and the names after it
            // are still planned.
            plan.push_back(FileOutcome::failed(messages::withReason(messages::cannotOpen(name), Reason::NoSuchFile),
                                               Reason::NoSuchFile));
            continue;
        }
        anyFile = true;
        // One outcome is added for each file; a command without a case here, such as cut or show,
        // adds none. Only tag reads inputs.tag.
        switch (invocation.command) {
        case Command::Convert: plan.push_back(planConverting(work, name, true)); break;
        case Command::ToMp3: plan.push_back(planConverting(work, name, false)); break;
        case Command::Tag:
            plan.push_back(planSetTag(input, lineName(work, name), inputs.tag, listedAs(work, name)));
            break;
        case Command::RemoveMark: plan.push_back(planRenaming(work, name, invocation.mark)); break;
        case Command::M3u: plan.push_back(planPlaylistEntry(name)); break;
        default: break;
        }
    }
    // Playlists belong to the folder, not to a file, so they are planned once, after the loop has
    // seen every name.
    if (invocation.command == Command::M3u && anyFile)
        planPlaylistsOf(folderPlan.playlists, work, inputs.artist);
    return folderPlan;
}

}  // namespace kelbrin::cli
