// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/id3v2/tagtext.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace kelbrin {

// The byte in front of every text that says how its characters are stored.
namespace id3v2 {
inline constexpr unsigned Latin1Encoding = 0;
inline constexpr unsigned Utf16WithBomEncoding = 1;
inline constexpr unsigned Utf16BigEndianEncoding = 2;
inline constexpr unsigned Utf8Encoding = 3;
inline constexpr std::size_t TextEncodingSize = 1;
inline constexpr std::size_t CommentLanguageSize = 3;
}  // namespace id3v2

// What players show of a text frame (TIT2, TRCK, ...), given the data behind
// its header: its first string, as UTF-8. A frame may hold several strings,
// and players show the first.
std::string textFrameValue(std::span<const std::byte> data);

// The text of a COMM frame whose description is empty; nullopt for one
// with a description, which players keep for themselves (iTunNORM and such).
std::optional<std::string> plainCommentValue(std::span<const std::byte> data);

// The fields of a version 2.3 or 2.4 tag (all of it), read frame by frame;
// nullopt for a tag of another version or one whose frames do not add up.
std::optional<TagText> readFramesText(std::span<const std::byte> tag);

}  // namespace kelbrin
