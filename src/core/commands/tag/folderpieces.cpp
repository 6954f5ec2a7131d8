// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/folderpieces.h"

#include <system_error>

namespace kelbrin {

FolderPieces splitFolder(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::filesystem::path whole = std::filesystem::absolute(folder, ignored);
    if (whole.empty())
        whole = folder;
    whole = whole.lexically_normal();
    // A trailing separator leaves an empty last component; the folder is the
    // same without it.
    if (!whole.has_filename() && whole != whole.root_path())
        whole = whole.parent_path();
    if (whole == whole.root_path())
        return {whole, {}};
    return {whole.parent_path(), whole.filename()};
}

}  // namespace kelbrin
