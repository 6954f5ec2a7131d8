#pragma once

#include <string>
#include <string_view>

// The command line's own texts: what its dry run says it would do.
namespace kelbrin::cli::texts {

inline std::string wouldWrite(std::string_view name) { return "Would write: " + std::string(name); }
inline std::string wouldReplace(std::string_view name) { return "Would replace: " + std::string(name); }
inline std::string wouldTag(std::string_view name) { return "Would tag: " + std::string(name); }
inline std::string wouldRename(std::string_view from, std::string_view to)
{
    return "Would rename: " + std::string(from) + " to " + std::string(to);
}

}  // namespace kelbrin::cli::texts
