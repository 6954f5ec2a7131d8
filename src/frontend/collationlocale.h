// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

// The locale whose collation orders names, as both front ends read it, so
// that the window and the command line list a folder alike.
namespace kelbrin::collation {

// The language and territory ("en_US", "de", "sr_RS") of the first of
// LC_ALL, LC_COLLATE and LANG that is set and not empty, as POSIX takes
// them; the codeset and modifier left out ("de_DE.UTF-8@euro" gives "de_DE").
// Empty for the C and POSIX locales, which order by bytes, and when none is
// set.
inline std::string localeName(const char* lcAll, const char* lcCollate, const char* lang)
{
    std::string_view chosen;
    for (const char* value : {lcAll, lcCollate, lang}) {
        if (value != nullptr && *value != '\0') {
            chosen = value;
            break;
        }
    }
    chosen = chosen.substr(0, chosen.find_first_of(".@"));
    if (chosen == "C" || chosen == "POSIX")
        return {};
    return std::string(chosen);
}

inline std::string userLocaleName()
{
    return localeName(std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"));
}

}  // namespace kelbrin::collation
