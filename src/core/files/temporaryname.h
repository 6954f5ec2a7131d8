// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelbrin {

// Hidden names of files that the program writes, or keeps aside, for a
// moment: ".kelbrin-" + the writing process's number + "~" + when it started
// + "." + its computer + "-" + the rest. The number and start let a later run
// tell the leftovers of a killed program from the files of one that still
// runs, also once the number has gone to another process (after a reboot,
// say); the computer (its name, "+" and a digest of its identity) keeps a
// run on one computer from judging, by a number that means nothing there,
// the files of another computer that shares the folder, even one that shares
// its name (cloned machines, "localhost").
inline constexpr std::string_view TemporaryNamePrefix = ".kelbrin-";
inline constexpr std::string_view KeptAsideMark = "keep-";
inline constexpr std::string_view JournalMark = "journal-";
// The journals of the two versions before: intent records and overwrite
// records.
inline constexpr std::string_view IntentRecordMark = "intent-";
inline constexpr std::string_view OverwriteRecordMark = "overwrite-";
inline constexpr char StartSeparator = '~';
inline constexpr char ComputerSeparator = '.';
inline constexpr char IdentitySeparator = '+';

// The start of the hidden names of process `process` of this computer, or
// of `computer` (a part as thisComputer gives it), with its start where the
// process runs here and its start can be told.
std::string temporaryNameStart(std::uint64_t process);
std::string temporaryNameStart(std::uint64_t process, std::string_view computer);

// The number of this process (defined by the platform's file layer).
std::uint64_t currentProcess();

// What tells the run of process `process` from an earlier or later process
// of the same number (defined by the platform's file layer: on Linux the
// boot's identity and the process's start time); empty when it has ended or
// cannot be told.
std::string processStart(std::uint64_t process);
// The start part of a hidden name: a short digest of a processStart; empty
// for an empty start.
std::string startPart(std::string_view processStart);

// The name of this computer as the system gives it (defined by the platform's
// file layer); empty when it has none.
std::string computerName();
// What tells this computer from every other, its name aside (defined by the
// platform's file layer: the machine ID, on Windows the machine GUID); empty
// when it has none.
std::string computerIdentity();

// A computer's name as a hidden name holds it: letters, digits and dots,
// anything else as "_", so that it never holds the "-" that ends it, nor a
// character some file system refuses. Cut to a length that leaves room.
std::string computerNamePart(std::string_view name);
// This computer's part of a hidden name: its name, and "+" and a digest of
// its identity where it has one. Made once.
const std::string& thisComputer();
// The same with `name` and `identity` in place of this computer's.
std::string computerPart(std::string_view name, std::string_view identity);

struct TemporaryName {
    std::uint64_t process = 0;
    // Empty in names made before starts were noted, and where the start
    // could not be told: the number alone tells then.
    std::string start;
    // Empty in names made before computers were named in them: those were
    // only ever judged by the computer that looks at them. Names made before
    // identities were noted hold the name alone, and count as this
    // computer's where it has that name.
    std::string computer;
    // An earlier file kept aside under this name while its place is taken:
    // it may be the only copy of that file.
    bool keptAside = false;
    // A journal of changes about to be made in the folder (see Journal).
    bool journal = false;

    bool madeHere() const;
};

// What a name tells of its file; nullopt for every name not made as above.
std::optional<TemporaryName> parseTemporaryName(std::string_view name);

// Whether `name` is that of a journal (of this version or the two before).
bool isJournalName(std::string_view name);

}  // namespace kelbrin
