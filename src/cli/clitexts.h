// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/options.h"

#include <string>
#include <string_view>

// The command line's own texts: what its dry run says it would do, what -v
// says was done, and the summary's word for the files changed.
namespace kelbrin::cli::texts {

inline std::string wouldWrite(std::string_view name) { return "Would write: " + std::string(name); }
inline std::string wouldReplace(std::string_view name) { return "Would replace: " + std::string(name); }
inline std::string wouldTag(std::string_view name) { return "Would tag: " + std::string(name); }
inline std::string wouldRename(std::string_view from, std::string_view to)
{
    return "Would rename: " + std::string(from) + " to " + std::string(to);
}

inline std::string wrote(std::string_view name) { return "Wrote: " + std::string(name); }
inline std::string tagged(std::string_view name) { return "Tagged: " + std::string(name); }
inline std::string listed(std::string_view name) { return "Listed: " + std::string(name); }
inline std::string renamed(std::string_view from, std::string_view to)
{
    return "Renamed: " + std::string(from) + " to " + std::string(to);
}

inline std::string linkNotFollowed(std::string_view name) { return "Link not followed: " + std::string(name); }

inline std::string_view changedWord(Command command)
{
    switch (command) {
    case Command::Convert:
    case Command::ToMp3: return "converted";
    case Command::Tag: return "tagged";
    case Command::M3u: return "listed";
    case Command::RemoveMark: return "renamed";
    case Command::Cut: return "cut";
    case Command::Join: return "joined";
    case Command::Length: return "measured";
    case Command::Show: return "shown";
    case Command::None: break;
    }
    return "done";
}

}  // namespace kelbrin::cli::texts
