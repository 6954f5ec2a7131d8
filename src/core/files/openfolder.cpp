// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A folder held open, on every platform: the system's part is in calls.h.
#include "files/openfolder.h"

#include "files/calls.h"
#include "files/failurereason.h"

namespace kelbrin {

OpenFolder::OpenFolder(std::intptr_t handle, std::filesystem::path path) : handle_(handle), path_(std::move(path))
{
    const std::optional<FileIdentity> identity = platform::folderIdentity(handle_);
    if (!identity) {
        close();
        return;
    }
    identity_ = *identity;
}

OpenFolder::~OpenFolder() { close(); }

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), identity_(other.identity_)
{
    other.handle_ = platform::NoFolder;
}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = other.handle_;
        path_ = std::move(other.path_);
        identity_ = other.identity_;
        other.handle_ = platform::NoFolder;
    }
    return *this;
}

bool OpenFolder::isOpen() const { return handle_ != platform::NoFolder; }

void OpenFolder::close()
{
    platform::closeFolder(handle_);
    handle_ = platform::NoFolder;
}

OpenFolder OpenFolder::open(const std::filesystem::path& path, FailureReason& failure)
{
    clearSystemFailure();
    OpenFolder opened(calls::openFolder(path), path);
    if (!opened.isOpen())
        failure = systemFailureReason();
    return opened;
}

OpenFolder OpenFolder::below(const FolderEntry& entry, FailureReason& failure) const
{
    clearSystemFailure();
    OpenFolder opened(calls::openFolderBelow(handle_, path_, entry.name), path_ / entry.name);
    if (opened.isOpen() && opened.identity() == entry.identity)
        return opened;
    // The system's words, unless the name now leads elsewhere: a link, as
    // the open refuses it, or another folder.
    const FailureReason system = systemFailureReason();
    const std::optional<FileIdentity> now = platform::identityBelow(handle_, path_, entry.name);
    const bool changed = opened.isOpen() || (now && *now != entry.identity);
    failure = changed ? FailureReason(Reason::ChangedSinceListed) : system;
    return {};
}

OpenFolder OpenFolder::parent(FileIdentity listed, FailureReason& failure) const
{
    // A folder that could not be opened again on the way back up was moved
    // while the walk was below it: neither leads back any more.
    if (!isOpen()) {
        failure = Reason::ChangedSinceListed;
        return {};
    }
    clearSystemFailure();
    OpenFolder opened(calls::openParentFolder(handle_, path_), path_.parent_path());
    if (opened.isOpen() && opened.identity() == listed)
        return opened;
    failure = opened.isOpen() ? FailureReason(Reason::ChangedSinceListed) : systemFailureReason();
    return {};
}

bool OpenFolder::read(std::vector<FolderEntry>& entries, FailureReason& failure) const
{
    clearSystemFailure();
    if (platform::readFolder(handle_, path_, entries))
        return true;
    failure = systemFailureReason();
    return false;
}

}  // namespace kelbrin
