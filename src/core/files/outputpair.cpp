#include "files/outputpair.h"

#include "files/faults.h"
#include "files/filesystem.h"
#include "files/temporaryname.h"

#include <random>
#include <string>
#include <system_error>

namespace kelbrin {

namespace {

constexpr int BackupNameAttempts = 16;

// Where the file that stood at the first name waits until the pair is in place.
struct KeptAside {
    bool needed = false;  // something stood there
    bool moved = false;   // it left its name, rather than having a second one
    std::filesystem::path path;
};

std::filesystem::path backupName(const std::filesystem::path& path, std::random_device& random, int attempt)
{
    return path.parent_path()
         / (temporaryNameStart(currentProcess()) + std::string(KeptAsideMark) + std::to_string(random())
            + std::to_string(attempt));
}

// Gives the file at `path` a second, hidden name, so that it can be put back
// if the pair cannot be completed. Where the file system cannot give a file
// two names, the file moves to the hidden name instead.
KeptAside keepAside(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::random_device random;
    for (int attempt = 0; attempt < BackupNameAttempts; ++attempt) {
        std::filesystem::path backup = backupName(path, random, attempt);
        if (faults::inject(faults::Call::Link) == faults::Effect::None) {
            std::filesystem::create_hard_link(path, backup, error);
            if (!error)
                return {true, false, backup};
        }
        if (renameWithoutReplacing(path, backup))
            return {true, true, backup};
    }
    return {true, false, {}};
}

// After the first name was left alone: a moved file goes back, a second name goes.
bool putBack(const KeptAside& kept, const std::filesystem::path& path)
{
    return kept.moved ? renameReplacing(kept.path, path) : removeFile(kept.path);
}

bool isFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

PairCommit commitBoth(OutputFile& first, OutputFile& second)
{
    // A folder in the way of the second name is the one failure that can be
    // seen before anything is replaced.
    if (isFolder(second.finalPath()))
        return PairCommit::SecondFailed;
    if (isFolder(first.finalPath()))
        return PairCommit::FirstFailed;

    // Both files are whole on the disk before either takes its name, so that
    // a write error the disk reports late never needs undoing.
    first.finishWriting();
    second.finishWriting();
    if (!first.flush())
        return PairCommit::FirstFailed;
    if (!second.flush())
        return PairCommit::SecondFailed;
    // Before anything moves: a kept file must not even be set aside.
    if (first.finalNameIsKept())
        return PairCommit::FirstFailed;
    if (second.finalNameIsKept())
        return PairCommit::SecondFailed;

    const KeptAside kept = keepAside(first.finalPath());
    // What cannot be put back must not be replaced.
    if (kept.needed && kept.path.empty())
        return PairCommit::FirstFailed;
    if (!first.putInPlace()) {
        // The first name was never replaced: only a file moved away from it
        // has to come back.
        const bool restored = !kept.needed || putBack(kept, first.finalPath()) || !kept.moved;
        return restored ? PairCommit::FirstFailed : PairCommit::FirstNotRestored;
    }
    if (!second.putInPlace()) {
        const bool restored = kept.needed ? renameReplacing(kept.path, first.finalPath())
                                          : removeFile(first.finalPath());
        return restored ? PairCommit::SecondFailed : PairCommit::FirstNotRestored;
    }
    // A second name left behind only holds on to the earlier file's space.
    if (kept.needed)
        removeFile(kept.path);
    // Both parts are whole in their places; should the disk fail to take
    // their names, undoing would ask the same disk for more, so the failure
    // is told and the parts stay.
    if (!flushFolder(folderOf(first.finalPath())))
        return PairCommit::NotFlushed;
    if (folderOf(second.finalPath()) != folderOf(first.finalPath()) && !flushFolder(folderOf(second.finalPath())))
        return PairCommit::NotFlushed;
    return PairCommit::Done;
}

}  // namespace kelbrin
