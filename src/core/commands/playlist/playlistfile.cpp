// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/playlist/playlistfile.h"

#include "files/failurereason.h"
#include "files/filesystem.h"

namespace kelbrin {

namespace {

// The same bytes on every platform: CR LF after every line, the last one too.
constexpr std::string_view LineEnd = "\r\n";

}  // namespace

PlaylistFile::PlaylistFile(const PlannedPlaylist& planned)
    : path_(planned.path), name_(planned.name), reason_(planned.refusal)
{
}

void PlaylistFile::fail(FailureReason reason)
{
    // The first failure is the one that tells.
    if (!failed_)
        reason_ = std::move(reason);
    failed_ = true;
}

void PlaylistFile::create()
{
    if (!reason_.empty() || path_.empty()) {
        failed_ = true;
        return;
    }
    output_.emplace(path_);
    if (!output_->isOpen())
        fail(systemFailureReason());
}

void PlaylistFile::addLine(std::string_view line)
{
    if (failed_ || !output_)
        return;
    const std::string bytes = std::string(line) + std::string(LineEnd);
    if (!output_->file().write(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()))
        fail(systemFailureReason());
}

Commit PlaylistFile::commit()
{
    if (failed_ || !output_)
        return Commit::failed(reason_);
    Commit committed = output_->commit();
    if (committed.kind == Commit::Kind::Failed)
        fail(committed.reason);
    return committed;
}

}  // namespace kelbrin
