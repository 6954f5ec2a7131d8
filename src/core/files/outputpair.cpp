// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/outputpair.h"

#include "files/calls.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/journal.h"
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

// A hidden name in the folder of `path` that nothing has yet.
std::filesystem::path unusedBackupName(const std::filesystem::path& path)
{
    std::random_device random;
    for (int attempt = 0; attempt < BackupNameAttempts; ++attempt) {
        const std::filesystem::path backup =
            path.parent_path()
            / (temporaryNameStart(currentProcess()) + std::string(KeptAsideMark) + std::to_string(random())
               + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::symlink_status(backup, error).type() == std::filesystem::file_type::not_found)
            return backup;
    }
    return {};
}

// Gives the file at `path` a second name, `backup`, so that it can be put
// back if the pair cannot be completed. Where the file system cannot give a
// file two names, the file moves to that name instead.
KeptAside keepAside(const std::filesystem::path& path, const std::filesystem::path& backup)
{
    if (backup.empty())
        return {true, false, {}};
    if (calls::link(path, backup) == calls::Support::Done)
        return {true, false, backup};
    if (renameWithoutReplacing(path, backup))
        return {true, true, backup};
    return {true, false, {}};
}

// What the pair is about to do, on the disk before anything moves, so that
// a program killed between the two names, or a power cut, is undone by the
// next recovery of the folder. Both outputs are in one folder, as the editor
// writes them; outputs in two folders go without a record.
void recordPair(Journal& journal, JournalCommand command, OutputFile& first, OutputFile& second,
                const std::filesystem::path& backup)
{
    const std::filesystem::path folder = folderOf(first.finalPath());
    if (folderOf(second.finalPath()) != folder)
        return;
    const std::optional<std::uint64_t> firstPrint = fingerprintOf(first.file());
    const std::optional<std::uint64_t> secondPrint = fingerprintOf(second.file());
    if (!firstPrint || !secondPrint)
        return;
    JournalRecord record;
    record.command = command;
    record.pairs.push_back({utf8FromPath(first.finalPath().filename()),
                            backup.empty() ? std::string() : utf8FromPath(backup.filename()),
                            utf8FromPath(second.finalPath().filename()), *firstPrint, *secondPrint});
    journal.write(folder, record);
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

PairCommit commitBoth(OutputFile& first, OutputFile& second, JournalCommand command, FailureReason* reason)
{
    const auto failedNow = [reason](PairCommit commit) {
        if (reason != nullptr)
            *reason = systemFailureReason();
        return commit;
    };
    // A folder in the way of the second name is the one failure that can be
    // seen before anything is replaced.
    const auto folderInTheWay = [reason](PairCommit commit) {
        if (reason != nullptr)
            *reason = Reason::FolderHasTheName;
        return commit;
    };
    if (isFolder(second.finalPath()))
        return folderInTheWay(PairCommit::SecondFailed);
    if (isFolder(first.finalPath()))
        return folderInTheWay(PairCommit::FirstFailed);

    // Both files are whole on the disk before either takes its name, so that
    // a write error the disk reports late never needs undoing.
    first.finishWriting();
    second.finishWriting();
    if (!first.flush())
        return failedNow(PairCommit::FirstFailed);
    if (!second.flush())
        return failedNow(PairCommit::SecondFailed);
    // Before anything moves: a kept file must not even be set aside.
    if (first.finalNameIsKept())
        return PairCommit::FirstFailed;
    if (second.finalNameIsKept())
        return PairCommit::SecondFailed;

    std::error_code error;
    const bool firstTaken = std::filesystem::is_regular_file(first.finalPath(), error);
    const std::filesystem::path backup = firstTaken ? unusedBackupName(first.finalPath()) : std::filesystem::path();
    Journal journal;
    recordPair(journal, command, first, second, backup);
    const KeptAside kept = firstTaken ? keepAside(first.finalPath(), backup) : KeptAside{};
    // What cannot be put back must not be replaced.
    if (kept.needed && kept.path.empty())
        return failedNow(PairCommit::FirstFailed);
    if (!first.putInPlace()) {
        failedNow(PairCommit::FirstFailed);
        // The first name was never replaced: only a file moved away from it
        // has to come back.
        const bool restored = !kept.needed || putBack(kept, first.finalPath()) || !kept.moved;
        if (!restored)
            journal.leave();
        return restored ? PairCommit::FirstFailed : PairCommit::FirstNotRestored;
    }
    if (!second.putInPlace()) {
        failedNow(PairCommit::SecondFailed);
        const bool restored = kept.needed ? renameReplacing(kept.path, first.finalPath())
                                          : removeFile(first.finalPath());
        if (!restored)
            journal.leave();
        return restored ? PairCommit::SecondFailed : PairCommit::FirstNotRestored;
    }
    // A second name left behind only holds on to the earlier file's space.
    if (kept.needed)
        removeFile(kept.path);
    // Both parts are whole in their places; should the disk fail to take
    // their names, undoing would ask the same disk for more, so the parts
    // stay and the front end says that the disk has not confirmed them.
    if (!flushFolder(folderOf(first.finalPath())))
        return failedNow(PairCommit::NotConfirmed);
    if (folderOf(second.finalPath()) != folderOf(first.finalPath()) && !flushFolder(folderOf(second.finalPath())))
        return failedNow(PairCommit::NotConfirmed);
    return PairCommit::Done;
}

}  // namespace kelbrin
