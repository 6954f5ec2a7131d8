#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelbrin {

// Hidden names of files that the program writes, or keeps aside, for a
// moment: ".kelbrin-" + the writing process's number + "." + its computer's
// name + "-" + the rest. The number lets a later run tell the leftovers of a
// killed program from the files of one that still runs; the computer's name
// keeps a run on one computer from judging, by a number that means nothing
// there, the files of another computer that shares the folder.
inline constexpr std::string_view TemporaryNamePrefix = ".kelbrin-";
inline constexpr std::string_view KeptAsideMark = "keep-";
inline constexpr std::string_view IntentRecordMark = "intent-";
inline constexpr char ComputerSeparator = '.';

// The start of this process's hidden names, or of another process's of
// `computer` (a name as computerNamePart makes it).
std::string temporaryNameStart(std::uint64_t process);
std::string temporaryNameStart(std::uint64_t process, std::string_view computer);

// The number of this process (defined by the platform's file layer).
std::uint64_t currentProcess();

// The name of this computer as the system gives it (defined by the platform's
// file layer); empty when it has none.
std::string computerName();

// A computer's name as a hidden name holds it: letters, digits and dots,
// anything else as "_", so that it never holds the "-" that ends it, nor a
// character some file system refuses. Cut to a length that leaves room.
std::string computerNamePart(std::string_view name);
// This computer's, made once.
const std::string& thisComputer();

struct TemporaryName {
    std::uint64_t process = 0;
    // Empty in names made before computers were named in them: those were
    // only ever judged by the computer that looks at them.
    std::string computer;
    // An earlier file kept aside under this name while its place is taken:
    // it may be the only copy of that file.
    bool keptAside = false;
    // A record of changes about to be made in the folder (see IntentRecord).
    bool intentRecord = false;

    bool madeHere() const { return computer.empty() || computer == thisComputer(); }
};

// What a name tells of its file; nullopt for every name not made as above.
std::optional<TemporaryName> parseTemporaryName(std::string_view name);

}  // namespace kelbrin
