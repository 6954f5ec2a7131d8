// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Names in folders on Windows: renames, links and removal.
#include "files/systemcalls.h"
#include "files/windows/errors.h"

namespace kelbrin::platform {

namespace {

// Windows refuses to replace a folder by a file as it refuses a lack of
// rights; the reason shown must tell them apart.
DWORD replaceFailure(const std::filesystem::path& target)
{
    const DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
        && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return ERROR_DIRECTORY_NOT_SUPPORTED;
    return error;
}

}  // namespace

bool renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    // Written through, so that a move that is a copy between volumes is on
    // the disk before the old name goes.
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    ::SetLastError(replaceFailure(to));
    return false;
}

Support renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::MoveFileExW(from.c_str(), to.c_str(), 0) ? Support::Done : Support::Failed;
}

Support link(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::CreateHardLinkW(to.c_str(), from.c_str(), nullptr))
        return Support::Done;
    const DWORD error = ::GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ? Support::Unsupported : Support::Failed;
}

bool remove(const std::filesystem::path& path) { return ::DeleteFileW(path.c_str()) != 0; }

bool flushFolder(const std::filesystem::path&)
{
    // Renames are written through (MOVEFILE_WRITE_THROUGH); Windows has no
    // flush of a folder's names of its own.
    return true;
}

}  // namespace kelbrin::platform
