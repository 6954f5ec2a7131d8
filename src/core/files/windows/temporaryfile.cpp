// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Temporary files on Windows, which has no files without a name: a name the
// file browser does not list, so that it never shows a half-written output,
// and that says which process writes it.
#include "files/filesystem.h"
#include "files/systemcalls.h"
#include "files/temporaryname.h"
#include "files/windows/handles.h"

#include <atomic>
#include <random>
#include <string>

namespace kelbrin::platform {

namespace {

constexpr int HiddenNameAttempts = 64;

}  // namespace

std::filesystem::path newHiddenName(const std::filesystem::path& folder)
{
    // The process and a counter keep two callers apart; the random part keeps
    // apart processes whose numbers the system has reused.
    static std::atomic<unsigned> counter{0};
    static std::random_device random;
    return folder
         / (pathFromUtf8(temporaryNameStart(::GetCurrentProcessId())).wstring() + std::to_wstring(counter++) + L"-"
            + std::to_wstring(random()));
}

bool canCreateUnnamed() { return false; }

Handle createUnnamed(const std::filesystem::path&) { return NoHandle; }

Handle createHidden(const std::filesystem::path& folder, std::filesystem::path& created)
{
    // Its attributes are those of an ordinary file, since the rename into
    // place keeps them.
    for (int attempt = 0; attempt < HiddenNameAttempts; ++attempt) {
        const std::filesystem::path path = newHiddenName(folder);
        const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, ShareEverything, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return NoHandle;
        }
        const int descriptor = adopt(handle, false);
        if (descriptor < 0) {
            ::DeleteFileW(path.c_str());
            return NoHandle;
        }
        created = path;
        return descriptor;
    }
    return NoHandle;
}

Naming nameUnnamed(Handle, const std::filesystem::path&) { return Naming::Failed; }

void takeOverAttributes(Handle, const std::filesystem::path&) {}

}  // namespace kelbrin::platform
