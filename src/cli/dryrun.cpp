#include "cli/dryrun.h"

#include "commands/convert/conversion.h"
#include "cli/clitexts.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/outputfile.h"
#include "frontend/messages.h"
#include "commands/playlist/playlistplan.h"
#include "commands/rename/removesuffix.h"

namespace kelbrin::cli {

namespace {

using Plan = std::vector<FileOutcome>;

bool nameTaken(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

FileOutcome done(std::string line) { return {std::move(line), false, FileOutcome::Kind::Done}; }

FileOutcome readOnlyOutput(const std::string& name)
{
    return FileOutcome::failed(messages::withReason(messages::cannotWrite(name), reasons::ReadOnly));
}

// Convert and "to Mp3": the output of each input the command takes.
FileOutcome planConversion(const std::filesystem::path& input, const std::string& name, bool wraps)
{
    if (wraps ? !isMp3Name(input) : !isWavName(input))
        return FileOutcome::refused(wraps ? messages::notMp3(name) : messages::notWav(name));
    const std::filesystem::path output = wraps ? wrappedName(input) : extractedName(input);
    const std::string outputName = utf8FromPath(output.filename());
    switch (checkOutputTarget(output, input)) {
    case OutputTarget::IsAnInput:
        return FileOutcome::refused(messages::wouldOverwriteInput(outputName));
    case OutputTarget::ReadOnly:
        return readOnlyOutput(outputName);
    case OutputTarget::Free:
        break;
    }
    return done(plannedOutput(output, outputName));
}

FileOutcome planTag(const std::filesystem::path& input, const std::string& name)
{
    if (isReadOnly(input))
        return FileOutcome::failed(messages::withReason(messages::cannotTag(name), reasons::ReadOnly));
    return done(texts::wouldTag(name));
}

FileOutcome planRename(const std::filesystem::path& input, const std::string& name, std::string_view mark)
{
    const std::string oldName = utf8FromPath(input.filename());
    const std::string newName = withoutSuffix(oldName, mark);
    // A name without the mark is left alone, and says nothing.
    if (newName == oldName)
        return {};
    const auto cannotRename = [&name](std::string_view reason) {
        return FileOutcome::failed(messages::withReason(messages::cannotRename(name), reason));
    };
    if (newName.empty())
        return cannotRename(reasons::NoNameLeft);
    if (nameTaken(input.parent_path() / pathFromUtf8(newName)))
        return cannotRename(reasons::exists(newName));
    return done(texts::wouldRename(name, newName));
}

void planPlaylistsOf(Plan& plan, const FolderWork& work, const std::string& artist)
{
    const PlaylistPlan playlists = planPlaylists(work.folder, artist);
    const auto planOne = [&plan](const std::filesystem::path& path, const std::string& name) {
        plan.push_back(isReadOnly(path) ? readOnlyOutput(name) : done(plannedOutput(path, name)));
    };
    planOne(playlists.folderPlaylist, playlists.folderPlaylistName);
    if (!playlists.parentPlaylistRefusal.empty())
        plan.push_back(FileOutcome::failed(messages::withReason(messages::cannotWrite(playlists.parentPlaylistName),
                                                                playlists.parentPlaylistRefusal)));
    else
        planOne(playlists.parentPlaylist, playlists.parentPlaylistName);
}

}  // namespace

std::string plannedOutput(const std::filesystem::path& path, const std::string& name)
{
    return nameTaken(path) ? texts::wouldReplace(name) : texts::wouldWrite(name);
}

std::vector<FileOutcome> planFolder(const Invocation& invocation, const FolderWork& work, const std::string& artist)
{
    Plan plan;
    bool anyFile = false;
    for (const std::string& name : work.names) {
        const std::filesystem::path input = work.folder / pathFromUtf8(name);
        if (!isExistingFile(input)) {
            plan.push_back(FileOutcome::failed(messages::notFound(name)));
            continue;
        }
        anyFile = true;
        switch (invocation.command) {
        case Command::Convert: plan.push_back(planConversion(input, name, true)); break;
        case Command::ToMp3: plan.push_back(planConversion(input, name, false)); break;
        case Command::Tag: plan.push_back(planTag(input, name)); break;
        case Command::RemoveMark: plan.push_back(planRename(input, name, invocation.mark)); break;
        // The playlists' lines are not the files' own outcomes.
        case Command::M3u: plan.push_back({}); break;
        default: break;
        }
    }
    if (invocation.command == Command::M3u && anyFile)
        planPlaylistsOf(plan, work, artist);
    return plan;
}

}  // namespace kelbrin::cli
