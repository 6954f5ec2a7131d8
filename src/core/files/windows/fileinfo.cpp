// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What filesystem.h asks about files, on Windows.
#include "files/filesystem.h"
#include "files/windows/fileinformation.h"

namespace kelbrin {

// Links are followed, so a link to a folder gives false, as do a device and a path that cannot be
// opened.
bool isExistingFile(const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return platform::informationOf(path, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool isReadOnly(const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // False also when the path cannot be opened, so it does not prove the file writable.
    return platform::informationOf(path, info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    BY_HANDLE_FILE_INFORMATION infoA{};
    BY_HANDLE_FILE_INFORMATION infoB{};
    // A file index is unique only within its volume, hence the serial number. Hard links to one
    // file match; a path that cannot be opened does not match even itself.
    return platform::informationOf(a, infoA) && platform::informationOf(b, infoB)
        && infoA.dwVolumeSerialNumber == infoB.dwVolumeSerialNumber
        && infoA.nFileIndexHigh == infoB.nFileIndexHigh && infoA.nFileIndexLow == infoB.nFileIndexLow;
}

std::optional<FileIdentity> identityOf(const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!platform::informationOf(path, info))
        return std::nullopt;
    return platform::identityFrom(info);
}

std::optional<FileIdentity> identityOfName(const std::filesystem::path& path)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // A link gives its own identity here, its target's in identityOf.
    if (!platform::informationOf(path, info, false))
        return std::nullopt;
    return platform::identityFrom(info);
}

}  // namespace kelbrin
