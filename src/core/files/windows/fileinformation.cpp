#include "files/windows/fileinformation.h"

#include "files/windows/handles.h"

#include <cstdint>

namespace kelbrin::platform {

bool informationOf(const std::filesystem::path& path, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE handle = ::CreateFileW(path.c_str(), 0, ShareEverything, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    return known;
}

FileIdentity identityFrom(const BY_HANDLE_FILE_INFORMATION& info)
{
    return {info.dwVolumeSerialNumber, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace kelbrin::platform
