#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelbrin {

// Hidden names of files that the program writes, or keeps aside, for a
// moment: ".kelbrin-" + the writing process's number + "-" + the rest. The
// number lets a later run tell the leftovers of a killed program from the
// files of one that still runs.
inline constexpr std::string_view TemporaryNamePrefix = ".kelbrin-";
inline constexpr std::string_view KeptAsideMark = "keep-";

std::string temporaryNameStart(std::uint64_t process);

// The number of this process (defined by the platform's file layer).
std::uint64_t currentProcess();

struct TemporaryName {
    std::uint64_t process = 0;
    // An earlier file kept aside under this name while its place is taken:
    // it may be the only copy of that file.
    bool keptAside = false;
};

// What a name tells of its file; nullopt for every name not made as above.
std::optional<TemporaryName> parseTemporaryName(std::string_view name);

}  // namespace kelbrin
