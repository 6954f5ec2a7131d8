// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/listedfiles.h"
#include "files/reason.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin::cli {

// One folder's part of a run: the names the window's list would show
// selected, in list order.
struct FolderWork {
    std::filesystem::path folder;  // as the window opens it: absolute, links resolved
    std::string shown;             // as the user named it
    std::vector<std::string> names;
    // As the user reaches it: absolute, the links on the way as named, not
    // resolved. Its folder defaults come from it, as the window's come from
    // the folder as browsed.
    std::filesystem::path named{};
    // In a recursive walk: the folder's path below the folder given ("Live",
    // "" for the folder given itself). None outside a walk.
    std::optional<std::string> belowGiven{};
    // Links to files and folders met in a recursive walk: not written
    // through, since they may lead anywhere on the system.
    std::vector<std::string> linksNotFollowed{};
    // "Cannot open" lines of what the walk met here and could not open: the
    // folder itself, or names in it, or files given of it that are no files.
    std::vector<std::string> cannotOpen{};
    // What recovery did in the folder before the command writes there:
    // files put back after an interrupted run, or left as they are.
    std::vector<std::string> recovered{};
    // What a recursive walk saw of the folder and its names: the command
    // works there only while the folder is the one listed, and opens each
    // name only as listed. Names the user gave have none and are followed.
    std::optional<ListedFiles> listed{};

    bool empty() const
    {
        return names.empty() && linksNotFollowed.empty() && cannotOpen.empty() && recovered.empty();
    }
};

// The folders of a run in the order they are worked on. Folders given bring
// the files that `mask` lists, and with `recursive` every folder below them,
// each after its parent, in name order; files given are grouped by their
// folder. Folders that offer nothing to work on, and nothing to report, are
// left out. A link to a file is followed where the user names it, not where
// the walk meets it. The walk goes through open folders, never through a
// link, and notes what it saw (FolderWork::listed).
// A command that writes recovers each folder before it lists it (see
// recoverFolder); one that only reads leaves every folder as it is, and a
// dry run too, saying where the run would first put right what an
// interrupted one left.
enum class Recovery { None, Foretold, First };
std::vector<FolderWork> gatherWork(const std::vector<std::string>& operands, std::string_view mask, bool recursive,
                                   Recovery recovery = Recovery::None);

// Why a command must not work in the folder that the walk listed for `work`
// now that it comes to it: its name leads to another folder, or nowhere the
// system reaches. Empty while it is the folder listed, or where the user
// named the folder.
FailureReason whyNotWorkIn(const FolderWork& work);

int countFiles(const std::vector<FolderWork>& work);
// The bytes of all the files of a run, as they are before it starts.
std::int64_t totalBytes(const std::vector<FolderWork>& work);

// A file of the run as the user reaches it from where they stand: the
// folder as they named it, then the name.
std::string shownPath(const FolderWork& work, const std::string& name);

// A file as a recursive run's dry run and -v name it: its path below the
// folder given, so that the files of several albums can be told apart.
// Nullopt outside a walk.
std::optional<std::string> pathBelowGiven(const FolderWork& work, const std::string& name);

// A path named on the command line as the file system takes it.
std::filesystem::path operandPath(const std::string& operand);

}  // namespace kelbrin::cli
