// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A temporary file, on every platform: the system's part is in calls.h.
#include "files/temporaryfile.h"

#include "files/calls.h"
#include "files/filesystem.h"

namespace kelbrin {

namespace {

constexpr int HiddenNameAttempts = 64;

// Failing after a failed call must not lose the reason the system gave for
// it: the clean-up makes calls of its own.
class KeptReason {
public:
    KeptReason() : code_(platform::lastError()) {}
    ~KeptReason() { platform::setLastError(code_); }
    KeptReason(const KeptReason&) = delete;
    KeptReason& operator=(const KeptReason&) = delete;

private:
    int code_;
};

}  // namespace

TemporaryFile::~TemporaryFile() { discard(); }

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : file_(std::move(other.file_)), folder_(std::move(other.folder_)), path_(std::move(other.path_))
{
    other.path_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept
{
    if (this != &other) {
        discard();
        file_ = std::move(other.file_);
        folder_ = std::move(other.folder_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

TemporaryFile TemporaryFile::create(const std::filesystem::path& folder)
{
    TemporaryFile created;
    created.folder_ = folder;
    created.file_ = File(calls::createTemporary(folder, created.path_));
    return created;
}

bool TemporaryFile::putInPlace(const std::filesystem::path& finalPath)
{
    const auto fail = [this] {
        const KeptReason reason;
        discard();
        return false;
    };
    if (!isOpen())
        return fail();
    platform::takeOverAttributes(file_.handle_, finalPath);
    const bool unnamed = path_.empty();
    if (unnamed) {
        // A new name is taken in one step, and never from another file.
        switch (calls::nameUnnamed(file_.handle_, finalPath)) {
        case calls::Naming::Done:
            file_.close();
            return true;
        case calls::Naming::Failed:
            return fail();
        case calls::Naming::Taken:
            break;
        }
        // Replacing takes a hidden name first, then the rename below.
        for (int attempt = 0; attempt < HiddenNameAttempts && path_.empty(); ++attempt) {
            const std::filesystem::path candidate = platform::newHiddenName(folder_);
            const calls::Naming linked = platform::nameUnnamed(file_.handle_, candidate);
            if (linked == calls::Naming::Done)
                path_ = candidate;
            else if (linked == calls::Naming::Failed)
                break;
        }
        if (path_.empty())
            return fail();
    }
    // The data were flushed before; a close error now would be a late report
    // of the same writes, and still means the file is not what was meant.
    // Putting a file in place is one call to break, whichever way it goes:
    // a file without a name met it in nameUnnamed above.
    if (!file_.close())
        return fail();
    if (!(unnamed ? platform::renameReplacing(path_, finalPath) : calls::renameReplacing(path_, finalPath)))
        return fail();
    path_.clear();
    return true;
}

void TemporaryFile::discard()
{
    file_.close();
    if (!path_.empty()) {
        removeFile(path_);
        path_.clear();
    }
}

}  // namespace kelbrin
