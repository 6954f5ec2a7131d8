// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/calls.h"

#include "files/faults.h"

namespace kelbrin::calls {

namespace {

using faults::Call;
using faults::Effect;

// Any effect but None counts as broken, so Effect::Short makes a call that has no short form fail
// outright.
bool broken(Call call) { return faults::inject(call) != Effect::None; }

// A short read brings half the bytes, since a read may always bring fewer
// than asked, but never none before the end. False when the read must fail.
bool allowRead(std::size_t& size)
{
    // The size is changed through the reference, so the caller must pass on its own variable after
    // this returns.
    switch (faults::inject(Call::Read)) {
    case Effect::None:
        break;
    case Effect::Fail:
        return false;
    case Effect::Short:
        // Halving 1 would give 0, and a read of no bytes looks like the end of the input, as
        // copyAfter takes it; 5 becomes 2.
        if (size > 1)
            size /= 2;
        break;
    }
    return true;
}

}  // namespace

Handle openExisting(const std::filesystem::path& path, File::Mode mode, FinalLink link)
{
    return broken(Call::Open) ? platform::NoHandle : platform::openExisting(path, mode, link);
}

Handle createNew(const std::filesystem::path& path)
{
    return broken(Call::Open) ? platform::NoHandle : platform::createNew(path);
}

std::int64_t read(Handle handle, std::byte* data, std::size_t size)
{
    // The condition runs before the platform call, which therefore gets the size as allowRead left
    // it. A failed read never reaches the system.
    return allowRead(size) ? platform::read(handle, data, size) : -1;
}

std::int64_t readAt(Handle handle, std::int64_t offset, std::byte* data, std::size_t size)
{
    return allowRead(size) ? platform::readAt(handle, offset, data, size) : -1;
}

bool write(Handle handle, const std::byte* data, std::size_t size)
{
    switch (faults::inject(Call::Write)) {
    case Effect::None:
        return platform::write(handle, data, size);
    case Effect::Fail:
        return false;
    case Effect::Short:
        // Of 5 bytes 2 land, of 1 none. The result of this partial write is not looked at, since
        // the call reports failure either way.
        if (size > 1)
            platform::write(handle, data, size / 2);
        return false;
    }
    return false;
}

bool seek(Handle handle, std::int64_t offset) { return !broken(Call::Seek) && platform::seek(handle, offset); }

std::int64_t size(Handle handle) { return broken(Call::Size) ? -1 : platform::size(handle); }

bool resize(Handle handle, std::int64_t length) { return !broken(Call::Resize) && platform::resize(handle, length); }

bool flush(Handle handle) { return !broken(Call::Flush) && platform::flush(handle); }

bool close(Handle handle)
{
    // The hook's answer is kept for later, and platform::close stands first in the condition: the
    // other way round, an injected fault would skip it and leave the handle open.
    const bool lost = broken(Call::Close);
    return platform::close(handle) && !lost;
}

Handle createTemporary(const std::filesystem::path& folder, std::filesystem::path& hidden)
{
    // This fault ends the call before either way of making the file is tried, while CreateUnnamed
    // below only rules out the first way.
    if (broken(Call::CreateTemporary))
        return platform::NoHandle;
    if (platform::canCreateUnnamed() && !broken(Call::CreateUnnamed)) {
        // A real failure here also falls through to the hidden name. `hidden` is set only on that
        // second way, so it stays as the caller passed it when an unnamed file is returned.
        const Handle unnamed = platform::createUnnamed(folder);
        if (unnamed != platform::NoHandle)
            return unnamed;
    }
    return platform::createHidden(folder, hidden);
}

Naming nameUnnamed(Handle handle, const std::filesystem::path& path)
{
    // Shares Call::Rename with the renames below, so one fault covers each way of giving a file
    // its final name.
    return broken(Call::Rename) ? Naming::Failed : platform::nameUnnamed(handle, path);
}

bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return !broken(Call::Rename) && platform::renameReplacing(from, to);
}

Support renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Asked before NoReplaceRename: when both are broken the answer is Failed, not Unsupported.
    if (broken(Call::Rename))
        return Support::Failed;
    if (broken(Call::NoReplaceRename))
        return Support::Unsupported;
    return platform::renameWithoutReplacing(from, to);
}

Support link(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return broken(Call::Link) ? Support::Unsupported : platform::link(from, to);
}

bool remove(const std::filesystem::path& path) { return !broken(Call::Remove) && platform::remove(path); }

bool flushFolder(const std::filesystem::path& folder) { return !broken(Call::Flush) && platform::flushFolder(folder); }

FolderHandle openFolder(const std::filesystem::path& path)
{
    return broken(Call::OpenFolder) ? platform::NoFolder : platform::openFolder(path);
}

FolderHandle openFolderBelow(FolderHandle folder, const std::filesystem::path& path, const std::filesystem::path& name)
{
    return broken(Call::OpenFolder) ? platform::NoFolder : platform::openFolderBelow(folder, path, name);
}

FolderHandle openParentFolder(FolderHandle folder, const std::filesystem::path& path)
{
    return broken(Call::OpenFolder) ? platform::NoFolder : platform::openParentFolder(folder, path);
}

}  // namespace kelbrin::calls
