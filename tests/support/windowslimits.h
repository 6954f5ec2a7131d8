// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/tag/utf8text.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

// What a test may not be able to make on every system: it then skips there
// and says why, rather than failing for the system's sake.
namespace kelbrin::test {

// Windows lets only some accounts make symbolic links (a privilege, or
// developer mode); wine makes none.
inline bool symbolicLinksAllowed()
{
    static const bool allowed = [] {
        const std::filesystem::path probe =
            std::filesystem::temp_directory_path() / ("kelbrin-link-probe-" + std::to_string(std::rand()));
        std::error_code error;
        std::filesystem::create_symlink("target", probe, error);
        const bool made = !error;
        std::filesystem::remove(probe, error);
        return made;
    }();
    return allowed;
}
inline constexpr const char* NoSymbolicLinks = "this account may not make symbolic links here";

// Windows holds names in UTF-16: a name that is no UTF-8 cannot be made there.
inline bool nameCanBeMade(const std::string& utf8Name)
{
#ifdef _WIN32
    return isWellFormedUtf8(utf8Name);
#else
    (void)utf8Name;
    return true;
#endif
}
inline constexpr const char* NoSuchName = "names on Windows are UTF-16: a name that is not UTF-8 cannot be made";

}  // namespace kelbrin::test
