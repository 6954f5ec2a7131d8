// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/id3v1/id3v1.h"
#include "formats/id3v2/tagtext.h"
#include "commands/tag/taginputs.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kelbrin {

// The layout of the record that Set Tag writes.
namespace id3v1 {

struct Field {
    std::size_t offset;
    std::size_t size;
};

inline constexpr Field Title{IdentifierSize, 30};
inline constexpr Field Artist{Title.offset + Title.size, 30};
inline constexpr Field Album{Artist.offset + Artist.size, 30};
inline constexpr Field Year{Album.offset + Album.size, 4};
// All 30 bytes are text: no track number is written.
inline constexpr Field Comment{Year.offset + Year.size, 30};
inline constexpr std::size_t GenreOffset = Comment.offset + Comment.size;
static_assert(GenreOffset + 1 == TagSize);

// Everything between the identifier and the genre: what Previous keeps.
inline constexpr Field Body{Title.offset, GenreOffset - Title.offset};

// Genre 255 means "none"; a genre already in the file is not kept.
inline constexpr std::byte NoGenre{255};
// Text fields are padded with spaces, never with zero bytes.
inline constexpr std::byte Padding{' '};

// The title leaves out the first characters of the base name (a track number
// such as "01 ") and ends in this mark when the name was too long for it.
inline constexpr std::size_t TitleSkippedCharacters = 3;
inline constexpr char CutMark = '#';

}  // namespace id3v1

using TagRecord = std::array<std::byte, id3v1::TagSize>;

// The title that a file's base name (UTF-8) gives, as Latin-1 bytes.
std::string titleFromBaseName(std::string_view baseName);

// The record to write for a file of base name `baseName`, given the tag it
// already has, if any. Where only the given fields change, a new record
// takes the others from the ID3v2 tag's fields `id3v2`, so that the two agree.
TagRecord renderTagRecord(const std::optional<TagRecord>& existingTag, std::string_view baseName,
                          const TagInputs& inputs, const std::optional<TagText>& id3v2 = std::nullopt);

}  // namespace kelbrin
