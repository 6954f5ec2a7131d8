/*
 * Writes the names of one batch into two playlists in a single pass: one plain, one whose lines
 * carry a prefix. runCreateM3u plans both and hands the work to runBatch; process adds each name
 * to both, and finish commits them, so it must come last.
 */
#include "tagging/createm3u.h"

#include "frontend/messages.h"
#include "files/filesystem.h"
#include "tagging/playlistfile.h"
#include "tagging/playlistplan.h"

namespace kelbrin {

namespace {

class CreateM3uWork : public FileWork {
public:
    CreateM3uWork(BatchContext& context, const PlaylistPlan& plan)
        : context_(context),
          prefix_(plan.parentLinePrefix),
          folderPlaylist_(plan.folderPlaylist, plan.folderPlaylistName),
          parentPlaylist_(plan.parentPlaylist, plan.parentPlaylistName, plan.parentPlaylistRefusal)
    {
    }

    void process(const std::string& name) override
    {
        // Only a run with at least one name touches the playlists.
        if (!started_) {
            folderPlaylist_.create();
            parentPlaylist_.create();
            started_ = true;
        }
        // The path's own narrow string, not its UTF-8 text, goes into the playlist.
        const std::string stored = pathFromUtf8(name).filename().string();
        folderPlaylist_.addLine(stored);
        parentPlaylist_.addLine(prefix_ + stored);
    }

    void finish() override
    {
        // Each playlist is committed by itself: when one fails it gets its line, and the other is
        // still tried.
        for (PlaylistFile* playlist : {&folderPlaylist_, &parentPlaylist_}) {
            if (!playlist->commit())
                context_.statusLog.addLine(
                    messages::withReason(messages::cannotWrite(playlist->name()), playlist->failureReason()));
        }
    }

private:
    BatchContext& context_;
    std::string prefix_;
    PlaylistFile folderPlaylist_;
    PlaylistFile parentPlaylist_;
    bool started_ = false;
};

}  // namespace

bool runCreateM3u(BatchContext& context, const std::string& artistText)
{
    const BatchCommand command{
        .showsWaitingLine = false,
        .completionLine = std::string(messages::M3uWritten),
        .reReadsList = true,
    };
    // The plan is made before the batch starts, from the folder as the list gives it then.
    CreateM3uWork work(context, planPlaylists(context.fileList.folder(), artistText));
    return runBatch(command, context, work);
}

}  // namespace kelbrin
