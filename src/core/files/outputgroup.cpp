// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/outputgroup.h"

#include "files/failurereason.h"
#include "files/filesystem.h"

#include <algorithm>

namespace kelbrin {

// Queues finished outputs so that their disk waits are shared. add() queues an output and calls
// commit() at a limit; commit() flushes the queue, renames what was flushed, then flushes each
// folder touched. Failures gather in failed_ until takeFailures() empties it.
OutputGroup::~OutputGroup() = default;

void OutputGroup::add(std::unique_ptr<OutputFile> output)
{
    const std::int64_t size = output->file().size();
    output->finishWriting();
    // A negative size counts as zero, so it cannot lower the total and put off the byte limit.
    waitingBytes_ += std::max<std::int64_t>(size, 0);
    const auto now = std::chrono::steady_clock::now();
    if (waiting_.empty())
        firstWaiting_ = now;
    waiting_.push_back(std::move(output));
    // Age is checked only when an output arrives; no timer runs, so the last outputs of a batch
    // need a commit() from the caller.
    if (waiting_.size() >= MostWaitingFiles || waitingBytes_ >= MostWaitingBytes || now - firstWaiting_ >= LongestWait)
        commit();
}

void OutputGroup::commit()
{
    const auto fail = [this](const std::filesystem::path& path) { failed_.push_back({path, systemFailureReason()}); };
    std::vector<OutputFile*> flushed;
    for (const auto& output : waiting_) {
        if (output->flush())
            flushed.push_back(output.get());
        else
            fail(output->finalPath());
    }
    // In the order the files were written, so that of two outputs with one
    // name the later stays, as if each had been committed at once.
    std::vector<std::pair<std::filesystem::path, std::vector<std::filesystem::path>>> folders;
    for (OutputFile* output : flushed) {
        if (!output->putInPlace()) {
            fail(output->finalPath());
            continue;
        }
        const std::filesystem::path folder = folderOf(output->finalPath());
        auto known = std::find_if(folders.begin(), folders.end(), [&](const auto& entry) { return entry.first == folder; });
        if (known == folders.end())
            known = folders.insert(folders.end(), {folder, {}});
        known->second.push_back(output->finalPath());
    }
    for (const auto& [folder, placed] : folders) {
        if (flushFolder(folder))
            continue;
        // Read once, before the loop, so that all files of the folder share this flush's reason.
        const FailureReason reason = systemFailureReason();
        for (const std::filesystem::path& path : placed)
            failed_.push_back({path, reason, true});
    }
    // Only now, since flushed points into waiting_. Failed outputs go too and are not retried.
    waiting_.clear();
    waitingBytes_ = 0;
}

}  // namespace kelbrin
