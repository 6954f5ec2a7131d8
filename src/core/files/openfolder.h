// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"
#include "files/reason.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kelbrin {

// One name in a folder and what it is, a link not followed.
struct FolderEntry {
    enum class Kind { File, Folder, Link, Other, Unknown };
    std::filesystem::path name;
    Kind kind = Kind::Unknown;
    // The file's or folder's; a link's own.
    FileIdentity identity{};
    // What a link leads to: Unknown where it leads nowhere.
    Kind target = Kind::Unknown;
    // Why the kind (or a link's target) could not be told: the system's code.
    int error = 0;
};

// A folder held open, closed when the object goes away. A walk lists each
// folder through it and opens the folders below relative to it, never
// through a link, as chown -R does: a folder that someone swaps for a link
// while the walk goes on is not entered. The folder keeps the path it was
// reached by, for the work done there later by name.
class OpenFolder {
public:
    OpenFolder() = default;
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The folder at `path`, links followed, as for a folder the user names.
    static OpenFolder open(const std::filesystem::path& path, FailureReason& failure);

    // The folder `entry` of this one, which its listing saw: never through a
    // link, and only while it is still the folder listed. Closed otherwise,
    // `failure` saying why.
    OpenFolder below(const FolderEntry& entry, FailureReason& failure) const;
    // The folder that holds this one, only while it is the folder `listed`:
    // for a walk that let it go while it walked below.
    OpenFolder parent(FileIdentity listed, FailureReason& failure) const;

    bool isOpen() const;
    const std::filesystem::path& path() const { return path_; }
    // Which folder this is, as it was when opened.
    const FileIdentity& identity() const { return identity_; }

    // Every name of the folder with what it is; false when the folder cannot
    // be read, `failure` saying why.
    bool read(std::vector<FolderEntry>& entries, FailureReason& failure) const;

    void close();

private:
    OpenFolder(std::intptr_t handle, std::filesystem::path path);

    std::intptr_t handle_ = -1;
    std::filesystem::path path_;
    FileIdentity identity_{};
};

}  // namespace kelbrin
