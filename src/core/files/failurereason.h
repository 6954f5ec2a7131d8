#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelbrin {

// Why the system refused the last call made on this thread, in a few plain
// words ("disk full", "no permission"), or the system's own text where ours
// would only repeat it. Empty when the system gave no reason. Read it right
// after the call that failed: later calls may change it.
std::string systemFailureReason();

// Forgets an earlier refusal, so that a failure the program finds itself
// (rather than one the system reports) is not given a stale reason.
void clearSystemFailure();

// The words for a system error code of this platform (errno on POSIX).
std::string reasonForError(int code);

// Why `path` could not be opened as a file, read right after the attempt:
// the system's reason, or "not a file" for a folder or device of that name,
// which the system may well have opened.
std::string openFailureReason(const std::filesystem::path& path);

// Our own reasons, for failures the program sees before the system would.
namespace reasons {
inline constexpr std::string_view ReadOnly = "read-only";
inline constexpr std::string_view NotAFile = "not a file";
inline constexpr std::string_view NotAFolder = "not a folder";
inline constexpr std::string_view NoSuchFile = "no such file or folder";
inline constexpr std::string_view NoNameLeft = "no name would be left";
inline constexpr std::string_view FolderHasTheName = "a folder has that name";
inline std::string exists(std::string_view name) { return std::string(name) + " exists"; }
inline std::string forbiddenCharacter(char character)
{
    // A quotation mark is shown between apostrophes, so that it stands out.
    const char quote = character == '"' ? '\'' : '"';
    return std::string("a file name cannot hold ") + quote + character + quote;
}
}  // namespace reasons

}  // namespace kelbrin
