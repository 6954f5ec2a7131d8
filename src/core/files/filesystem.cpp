// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The calls of filesystem.h that change names, on every platform: the
// system's part is in calls.h; the questions about files are each
// platform's own (posix/, windows/).
#include "files/filesystem.h"

#include "files/calls.h"

namespace kelbrin {

namespace {

// Where the file system has neither a no-replace rename nor hard links, the
// name is taken by creating an empty file under it (which fails when
// anything is there) and renaming over that.
bool renameOverPlaceholder(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const platform::Handle placeholder = platform::createNew(to);
    if (placeholder == platform::NoHandle)
        return false;
    platform::close(placeholder);
    if (!calls::renameReplacing(from, to)) {
        platform::remove(to);
        return false;
    }
    return true;
}

}  // namespace

bool isLinkName(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_symlink(path, error);
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    switch (calls::renameWithoutReplacing(from, to)) {
    case calls::Support::Done:
        return true;
    case calls::Support::Failed:
        return false;
    case calls::Support::Unsupported:
        break;
    }
    // A hard link fails on an existing name.
    switch (calls::link(from, to)) {
    case calls::Support::Done:
        break;
    case calls::Support::Failed:
        return false;
    case calls::Support::Unsupported:
        return renameOverPlaceholder(from, to);
    }
    if (!platform::remove(from)) {
        platform::remove(to);
        return false;
    }
    return true;
}

bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return calls::renameReplacing(from, to);
}

bool removeFile(const std::filesystem::path& path) { return calls::remove(path); }

bool flushFolder(const std::filesystem::path& folder) { return calls::flushFolder(folder); }

}  // namespace kelbrin
