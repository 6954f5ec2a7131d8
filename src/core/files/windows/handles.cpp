// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/windows/handles.h"

#include <cstdint>
#include <fcntl.h>
#include <io.h>

namespace kelbrin::platform {

// The descriptor keeps ownership, so callers must not close this handle.
HANDLE systemHandle(int descriptor) { return reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor)); }

int adopt(HANDLE handle, bool readOnly)
{
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | (readOnly ? _O_RDONLY : _O_RDWR));
    // On failure the run-time has not taken the handle; closing it here means callers never do.
    if (descriptor < 0)
        ::CloseHandle(handle);
    return descriptor;
}

}  // namespace kelbrin::platform
