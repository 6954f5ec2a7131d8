// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/tag/tagrecord.h"
#include "formats/id3v2/tagtext.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kelbrin {

// What a file's tags say, as a player would show it.
struct FileTags {
    std::optional<TagText> id3v1;
    // The ID3v2 tag at the file's start: its version ("2.3"), empty when
    // there is none, and its fields where this build can read them.
    std::string id3v2Version;
    std::optional<TagText> id3v2;
};

// The fields of an ID3v1 record (an ID3v1.1 record's track too).
TagText id3v1Text(const TagRecord& record);

// Nullopt when the file cannot be read; systemFailureReason() says why.
std::optional<FileTags> readFileTags(const std::filesystem::path& path);

}  // namespace kelbrin
