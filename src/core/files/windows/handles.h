// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/windows/win32.h"

#include <cstddef>

// Files are opened with CreateFileW, so that every name the system allows
// can be reached and an open file can still be renamed or deleted as on
// POSIX (FILE_SHARE_DELETE). The handle then goes to the C run-time, whose
// int descriptor is what File keeps; the Win32 calls reach the handle
// through _get_osfhandle, and _close closes both.
namespace kelbrin::platform {

inline constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile count in DWORDs; larger requests go in pieces.
inline constexpr std::size_t LargestTransfer = std::size_t{1} << 30;

HANDLE systemHandle(int descriptor);

// Hands a freshly opened handle to the C run-time; closes it if that fails.
int adopt(HANDLE handle, bool readOnly);

}  // namespace kelbrin::platform
