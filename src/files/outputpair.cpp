#include "files/outputpair.h"

#include "files/filesystem.h"

#include <random>
#include <string>
#include <system_error>

namespace kelbrin {

namespace {

constexpr int BackupNameAttempts = 16;

// A second name for the file now at `path`, so that it can be put back if
// the pair cannot be completed. Empty when there is nothing there to keep,
// or when the file system cannot give a file two names.
std::filesystem::path keepAside(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    std::random_device random;
    for (int attempt = 0; attempt < BackupNameAttempts; ++attempt) {
        std::filesystem::path backup =
            path.parent_path() / (".kelbrin-keep-" + std::to_string(random()) + std::to_string(attempt));
        std::filesystem::create_hard_link(path, backup, error);
        if (!error)
            return backup;
    }
    return {};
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

    const std::filesystem::path backup = keepAside(first.finalPath());
    if (!first.commit()) {
        if (!backup.empty())
            removeFile(backup);
        return PairCommit::FirstFailed;
    }
    if (!second.commit()) {
        if (backup.empty())
            removeFile(first.finalPath());
        else
            renameReplacing(backup, first.finalPath());
        return PairCommit::SecondFailed;
    }
    if (!backup.empty())
        removeFile(backup);
    return PairCommit::Done;
}

}  // namespace kelbrin
