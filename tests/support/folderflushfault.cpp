// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "folderflushfault.h"

#include "files/faults.h"
#include "files/systemcalls.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace kelbrin::test {

namespace {

// Makes one flush fail through the hook that the file calls consult: the hook waits for a rename,
// breaks the next flush and then lets everything pass. The state and the hook are global, so only
// one FolderFlushFault may live at a time.
struct State {
    bool renamed = false;
    bool fired = false;
};
State state;

faults::Effect failFlushAfterRename(faults::Call call)
{
    if (call == faults::Call::Rename)
        state.renamed = true;
    if (call != faults::Call::Flush || !state.renamed || state.fired)
        return faults::Effect::None;
    state.fired = true;
    // Set before the failure is returned, so that whoever asks for the last error finds the
    // disk's.
    platform::setLastError(diskErrorCode());
    return faults::Effect::Fail;
}

}  // namespace

FolderFlushFault::FolderFlushFault()
{
    state = State{};
    faults::hook = &failFlushAfterRename;
}

FolderFlushFault::~FolderFlushFault() { faults::hook = nullptr; }

bool FolderFlushFault::fired() const { return state.fired; }

int diskErrorCode()
{
#ifdef _WIN32
    return ERROR_CRC;
#else
    return EIO;
#endif
}

}  // namespace kelbrin::test
