// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/folderdefaults.h"

#include "files/filesystem.h"
#include "commands/tag/folderpieces.h"
#include "commands/tag/tagrecord.h"
#include "commands/tag/utf8text.h"

namespace kelbrin {

namespace {

// The defaults go into the artist and album edits, which hold no more than
// their tag fields.
constexpr std::size_t NameLimit = id3v1::Album.size;
static_assert(id3v1::Artist.size == NameLimit);

std::string shortened(const std::filesystem::path& name)
{
    const std::string text = utf8FromPath(name);
    if (characterCount(text) <= NameLimit)
        return text;
    return std::string(firstCharacters(text, NameLimit - 1)) + id3v1::CutMark;
}

}  // namespace

FolderDefaults folderDefaults(const std::filesystem::path& folder)
{
    const FolderPieces pieces = splitFolder(folder);
    return {shortened(pieces.name), shortened(splitFolder(pieces.parent).name)};
}

}  // namespace kelbrin
