// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Folders held open on Windows. A folder is opened without sharing its
// deletion, so that while the walk holds it nobody renames it or puts
// something else under its name; the folders below are opened without
// following a link or a junction, and a folder is listed through its handle.
#include "files/systemcalls.h"
#include "files/windows/fileinformation.h"

#include <cstdint>
#include <string>

namespace kelbrin::platform {

namespace {

constexpr DWORD ShareAllButDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;
// What one call of the listing brings, in entries of varying length.
constexpr std::size_t ListingBlock = 64 * 1024;

HANDLE systemFolder(FolderHandle folder) { return reinterpret_cast<HANDLE>(folder); }
FolderHandle folderFrom(HANDLE handle) { return reinterpret_cast<FolderHandle>(handle); }

HANDLE openAt(const std::filesystem::path& path, DWORD flags)
{
    return ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, ShareAllButDeletion, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool isFolder(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO info{};
    return ::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &info, sizeof info) != 0
        && (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FolderHandle opened(HANDLE handle)
{
    if (handle == INVALID_HANDLE_VALUE)
        return NoFolder;
    if (!isFolder(handle)) {
        ::CloseHandle(handle);
        ::SetLastError(ERROR_DIRECTORY);
        return NoFolder;
    }
    return folderFrom(handle);
}

// A link or a junction is refused; another reparse point (a folder kept in
// the cloud, say) is opened as the folder it is, which the caller checks to
// be the one it listed.
FolderHandle openRefusingLinks(const std::filesystem::path& path)
{
    const HANDLE handle = openAt(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE || !isReparsePoint(handle))
        return opened(handle);
    const bool refused = isLink(handle);
    ::CloseHandle(handle);
    if (refused) {
        ::SetLastError(ERROR_CANT_ACCESS_FILE);
        return NoFolder;
    }
    return opened(openAt(path, 0));
}

FolderEntry::Kind kindOf(DWORD attributes)
{
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FolderEntry::Kind::Folder : FolderEntry::Kind::File;
}

FolderEntry describe(const FILE_ID_BOTH_DIR_INFO& found, DWORD volume)
{
    FolderEntry entry;
    entry.name = std::wstring(found.FileName, found.FileNameLength / sizeof(WCHAR));
    entry.identity = {volume, static_cast<std::uint64_t>(found.FileId.QuadPart)};
    // For a reparse point the listing gives the tag where it would give the
    // size of the extended attributes.
    if (isLinkTag(found.FileAttributes, found.EaSize)) {
        entry.kind = FolderEntry::Kind::Link;
        entry.target = kindOf(found.FileAttributes);
    } else {
        entry.kind = kindOf(found.FileAttributes);
    }
    return entry;
}

bool isDotOrDotDot(const std::filesystem::path& name) { return name == L"." || name == L".."; }

}  // namespace

FolderHandle openFolder(const std::filesystem::path& path)
{
    return opened(openAt(path.empty() ? std::filesystem::path(L".") : path, 0));
}

FolderHandle openFolderBelow(FolderHandle folder, const std::filesystem::path& path, const std::filesystem::path& name)
{
    return folder == NoFolder ? NoFolder : openRefusingLinks(path / name);
}

FolderHandle openParentFolder(FolderHandle folder, const std::filesystem::path& path)
{
    return folder == NoFolder ? NoFolder : opened(openAt(path.parent_path(), 0));
}

std::optional<FileIdentity> folderIdentity(FolderHandle folder)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (folder == NoFolder || !::GetFileInformationByHandle(systemFolder(folder), &info))
        return std::nullopt;
    return identityFrom(info);
}

std::optional<FileIdentity> identityBelow(FolderHandle folder, const std::filesystem::path& path,
                                          const std::filesystem::path& name)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (folder == NoFolder || !informationOf(path / name, info, false))
        return std::nullopt;
    return identityFrom(info);
}

bool readFolder(FolderHandle folder, const std::filesystem::path&, std::vector<FolderEntry>& entries)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (folder == NoFolder || !::GetFileInformationByHandle(systemFolder(folder), &info))
        return false;
    // Entries are aligned to 8 bytes within the block.
    std::vector<std::uint64_t> block(ListingBlock / sizeof(std::uint64_t));
    const DWORD blockSize = static_cast<DWORD>(block.size() * sizeof(std::uint64_t));
    FILE_INFO_BY_HANDLE_CLASS from = FileIdBothDirectoryRestartInfo;
    while (::GetFileInformationByHandleEx(systemFolder(folder), from, block.data(), blockSize)) {
        from = FileIdBothDirectoryInfo;
        const auto* bytes = reinterpret_cast<const std::byte*>(block.data());
        for (std::size_t offset = 0;;) {
            const auto& found = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + offset);
            FolderEntry entry = describe(found, info.dwVolumeSerialNumber);
            if (!isDotOrDotDot(entry.name))
                entries.push_back(std::move(entry));
            if (found.NextEntryOffset == 0)
                break;
            offset += found.NextEntryOffset;
        }
    }
    return ::GetLastError() == ERROR_NO_MORE_FILES;
}

void closeFolder(FolderHandle folder)
{
    if (folder != NoFolder)
        ::CloseHandle(systemFolder(folder));
}

}  // namespace kelbrin::platform
