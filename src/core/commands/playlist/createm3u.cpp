// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/playlist/createm3u.h"

#include "texts/messages.h"
#include "files/filesystem.h"
#include "commands/playlist/playlistfile.h"
#include "commands/playlist/playlistplan.h"

namespace kelbrin {

namespace {

// Writes two playlists side by side in one batch run. Each accepted name adds a bare line to the
// folder's playlist and a prefixed line to the parent's, so both list the same files in the same
// order. The first name starts both files and finish commits them one after the other, so trouble
// with one does not keep the other from being written.
class CreateM3uWork : public FileWork {
public:
    explicit CreateM3uWork(const PlaylistPlan& plan)
        : prefix_(plan.parentLinePrefix),
          playlists_(plannedPlaylists(plan)),
          folderPlaylist_(playlists_[0]),
          parentPlaylist_(playlists_[1])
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
        if (FileOutcome entry = planPlaylistEntry(name); !entry.succeeded())
            return entry;
        const std::string stored = narrowName(pathFromUtf8(name).filename());
        folderPlaylist_.addLine(stored);
        // For the folder "Live" and the file "01 Rain.mp3", the lines are "01 Rain.mp3" and, where
        // the separator is a slash, "Live/01 Rain.mp3".
        parentPlaylist_.addLine(prefix_ + stored);
        return {};
    }

    std::vector<FileOutcome> finish() override
    {
        std::vector<FileOutcome> outcomes;
        for (PlaylistFile* playlist : {&folderPlaylist_, &parentPlaylist_}) {
            // create and addLine return nothing; a failure there is kept in the playlist and first
            // comes to light here.
            const Commit committed = playlist->commit();
            if (committed.notConfirmedOnDisk())
                outcomes.push_back(FileOutcome::notConfirmed(
                    messages::withReason(messages::writtenNotConfirmed(playlist->name()), committed.reason),
                    committed.reason.code));
            else if (!committed)
                outcomes.push_back(FileOutcome::failed(
                    messages::withReason(messages::cannotWrite(playlist->name()), committed.reason),
                    committed.reason.code));
        }
        return outcomes;
    }

private:
    std::string prefix_;
    // Must stay declared above the two files: members are initialised in declaration order, and
    // both are built from this array.
    std::array<PlannedPlaylist, 2> playlists_;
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
