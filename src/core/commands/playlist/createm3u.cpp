#include "commands/playlist/createm3u.h"

#include "texts/messages.h"
#include "files/filesystem.h"
#include "commands/playlist/playlistfile.h"
#include "commands/playlist/playlistplan.h"

namespace kelbrin {

namespace {

class CreateM3uWork : public FileWork {
public:
    explicit CreateM3uWork(const PlaylistPlan& plan)
        : prefix_(plan.parentLinePrefix),
          folderPlaylist_(plan.folderPlaylist, plan.folderPlaylistName),
          parentPlaylist_(plan.parentPlaylist, plan.parentPlaylistName, plan.parentPlaylistRefusal)
    {
    }

    FileOutcome process(const std::string& name, Progress&) override
    {
        // Only a run with at least one name touches the playlists.
        if (!started_) {
            folderPlaylist_.create();
            parentPlaylist_.create();
            started_ = true;
        }
        const std::string stored = narrowName(pathFromUtf8(name).filename());
        // A line break inside a name would make two lines of one entry.
        if (stored.find_first_of("\r\n") != std::string::npos)
            return FileOutcome::refused(messages::notInPlaylist(name));
        folderPlaylist_.addLine(stored);
        parentPlaylist_.addLine(prefix_ + stored);
        return {};
    }

    std::vector<FileOutcome> finish() override
    {
        std::vector<FileOutcome> outcomes;
        for (PlaylistFile* playlist : {&folderPlaylist_, &parentPlaylist_}) {
            if (!playlist->commit())
                outcomes.push_back(FileOutcome::failed(
                    messages::withReason(messages::cannotWrite(playlist->name()), playlist->failureReason())));
        }
        return outcomes;
    }

private:
    std::string prefix_;
    PlaylistFile folderPlaylist_;
    PlaylistFile parentPlaylist_;
    bool started_ = false;
};

}  // namespace

BatchResult runCreateM3u(BatchContext& context, const std::string& artistText)
{
    CreateM3uWork work(planPlaylists(context.folder, artistText));
    return runBatch(context, work);
}

}  // namespace kelbrin
