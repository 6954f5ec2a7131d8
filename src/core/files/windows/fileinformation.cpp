// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/windows/fileinformation.h"

#include "files/windows/handles.h"

#include <cstdint>

namespace kelbrin::platform {

bool informationOf(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info, bool followLinks)
{
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, ShareEverything, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // Pipes and devices such as NUL stop at the type check and give false; the handle is closed
    // either way.
    const bool known = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    return known;
}

FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& info)
{
    // The high half is widened before the shift, which would be undefined on 32 bits: high 1 and
    // low 2 give 0x100000002. For listed entries, describe fills the same field from FileId.
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

namespace {

bool attributeTags(HANDLE handle, FILE_ATTRIBUTE_TAG_INFO& info)
{
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) != 0;
}

}  // namespace

bool isReparsePoint(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO info{};
    return attributeTags(handle, info) && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool isLink(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO info{};
    return attributeTags(handle, info) && isLinkTag(info.FileAttributes, info.ReparseTag);
}

bool isLinkTag(DWORD attributes, DWORD reparseTag)
{
    // The attribute is tested first because the tag means nothing without it. Symbolic links and
    // junctions are name surrogates; cloud placeholders are not.
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparseTag);
}

}  // namespace kelbrin::platform
