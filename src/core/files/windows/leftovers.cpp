// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden files of killed runs, on Windows: which may go, and which may
// be taken over.
#include "files/filesystem.h"
#include "files/temporaryname.h"
#include "files/windows/handles.h"
#include "files/windows/process.h"

namespace kelbrin {

bool removeIfStaleTemporary(const std::filesystem::path& folder, const std::string& name)
{
    // Another computer's process numbers mean nothing here; journals are
    // undone by the recovery, not removed.
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || parsed->keptAside || parsed->journal || !parsed->madeHere()
        || !platform::hasEnded(parsed->process, parsed->start))
        return false;
    return ::DeleteFileW((folder / pathFromUtf8(name)).c_str()) != 0;
}

bool hasEnded(const TemporaryName& owner) { return platform::hasEnded(owner.process, owner.start); }

File takeAbandoned(const std::filesystem::path& path, const TemporaryName& owner)
{
    if (!platform::hasEnded(owner.process, owner.start))
        return File();
    // Shared for reading only: a writer that still holds it makes this fail.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return File();
    const int descriptor = platform::adopt(handle, false);
    return descriptor < 0 ? File() : File(descriptor);
}

}  // namespace kelbrin
