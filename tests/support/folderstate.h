// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/faults.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// What the fault tests compare: every file of a folder tree before and after
// a command, and the promise that each one is either as it was or exactly
// what the command meant to make of it.
namespace kelbrin::test {

struct FileState {
    std::uintmax_t size = 0;
    std::string sha256;  // for a link: "-> " and its target
    std::filesystem::perms mode = std::filesystem::perms::none;
    bool operator==(const FileState&) const = default;
};

// Every file below `root` (hidden ones too) by its path relative to `root`.
using FolderSnapshot = std::map<std::string, FileState>;
FolderSnapshot snapshot(const std::filesystem::path& root);

// Temporary outputs are hidden files with this prefix.
bool isTemporaryName(const std::string& relativePath);

struct Expectation {
    FolderSnapshot before;
    // The tree after the same command ran without any fault.
    FolderSnapshot expected;
    // The names a report about a file may use instead: an output's input,
    // a renamed file's old name. Keys and values are file names.
    std::map<std::string, std::vector<std::string>> reportedAs;
    // Files that appear together or not at all.
    std::vector<std::vector<std::string>> allOrNothing;
    bool allowTemporaryLeft = false;
};

// What is wrong with `after`, given the status lines and boxes the command
// showed; empty when the promise holds.
std::vector<std::string> invariantViolations(const Expectation& expectation, const FolderSnapshot& after,
                                             const std::vector<std::string>& report);

// Counts the calls of the file layer and breaks one of them while in scope.
class FaultInjection {
public:
    // Breaks call number `failAt` (from 0) with `effect`; -1 only counts.
    FaultInjection(int failAt, faults::Effect effect);
    ~FaultInjection();
    FaultInjection(const FaultInjection&) = delete;
    FaultInjection& operator=(const FaultInjection&) = delete;

    int calls() const;
    bool fired() const;
    faults::Call brokenCall() const;
    // Every call seen, in order.
    const std::vector<faults::Call>& sequence() const;
};

const char* callName(faults::Call call);

}  // namespace kelbrin::test
