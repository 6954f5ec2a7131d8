// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kelbrin {

// Why a file could not be opened, written, renamed or removed, as a code that
// a front end can act on. The system's own codes are mapped to these by each
// platform's failurereason.cpp; the words for each are in one table
// (reason.cpp), so that both front ends say the same.
enum class Reason {
    None,              // nothing known: the status line has no reason
    NoSuchFile,
    NoPermission,
    ReadOnlyDisk,
    DiskFull,
    FolderHasTheName,
    NameTooLong,
    NotAValidName,
    DiskError,
    InUse,
    TooManyOpenFiles,
    FileTooLarge,
    Exists,            // something has the name (which the words say where known)
    ReadOnly,          // the file's owner has no write right
    NotAFile,
    NotAFolder,
    NoNameLeft,        // taking the mark off would leave an empty name
    ForbiddenCharacter,
    ControlCharacter,  // a file name cannot hold any of them
    ChangedSinceListed,  // a walk listed the name, which now leads elsewhere
    SystemText,        // a code we have no words for: the system's own text
    Count
};

// The words of a reason without particulars: "disk full", "exists".
std::string_view wordsFor(Reason code);

// A reason with the words a status line shows for it.
struct FailureReason {
    Reason code = Reason::None;
    std::string words;

    FailureReason() = default;
    // Not explicit: a code stands wherever a reason is asked for.
    FailureReason(Reason reason) : code(reason), words(wordsFor(reason)) {}

    // "NAME exists".
    static FailureReason exists(std::string_view name);
    // "a file name cannot hold "?"".
    static FailureReason forbiddenCharacter(char character);
    // The system's own words for a code that has none of ours.
    static FailureReason systemText(std::string text);

    bool empty() const { return words.empty(); }
};

}  // namespace kelbrin
