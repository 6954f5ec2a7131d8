// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"

#include <string>
#include <unordered_map>

namespace kelbrin {

// What a walk saw of one folder, by identity: the folder, and each file it
// listed there by name. The work done there later goes into the folder only
// while its name leads to the folder listed, and opens each name as listed
// (see Listed).
struct ListedFiles {
    FileIdentity folder{};
    std::unordered_map<std::string, FileIdentity> files;

    Listed identityOf(const std::string& name) const
    {
        const auto found = files.find(name);
        return found == files.end() ? Listed{} : Listed{found->second};
    }
};

}  // namespace kelbrin
