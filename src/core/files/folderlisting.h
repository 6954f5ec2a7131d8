// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/listedfiles.h"
#include "files/openfolder.h"
#include "files/reason.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

// File name masks such as "*.mp3;*.wav": '*' stands for any run of
// characters, '?' for one; letters match without regard to case.
bool matchesMask(std::string_view name, std::string_view mask);

// The ordinary, visible files of `folder` whose names match `mask`, as the
// file system stores the names, in the installed name order (nameorder.h).
std::vector<std::string> listFiles(const std::filesystem::path& folder, std::string_view mask);

// What listing a folder found: the files as listFiles gives them, the
// matching names whose kind could not be told (a path too long for the
// system, among others), why the folder itself could not be read (empty
// when it could), and the hidden files that ended runs of this computer
// left there, which recoverFolder takes up, in name order. A listing only
// reads.
struct FolderListing {
    struct Unreadable {
        std::string name;
        FailureReason reason;
    };
    std::vector<std::string> names;
    std::vector<Unreadable> unreadable;
    FailureReason failure;
    std::vector<std::string> leftovers;
};
FolderListing listFolder(const std::filesystem::path& folder, std::string_view mask);

// What a walk lists of a folder it holds open: the files as listFolder gives
// them, but ordinary files only, each with its identity, the links among the
// names that lead to files apart; and the folders below, links to folders
// apart, to walk into through the open folder.
struct WalkedFolder {
    FolderListing files;
    ListedFiles listed;
    std::vector<std::string> linksToFiles;
    // Visible links to folders, whatever their names: a walk does not follow them.
    std::vector<std::string> linksToFolders{};
    std::vector<FolderEntry> subfolders;
};
WalkedFolder listWalkedFolder(const OpenFolder& folder, std::string_view mask);

// The leftovers of `folder` as listFolder gives them, without the files:
// what a command asks before it writes there.
std::vector<std::string> listLeftovers(const std::filesystem::path& folder);

// The visible subfolders of `folder`, in the installed name order.
std::vector<std::string> listSubfolders(const std::filesystem::path& folder);

}  // namespace kelbrin
