// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/tag/taginputs.h"
#include "formats/id3v2/framevalues.h"
#include "formats/id3v2/tagtext.h"

#include <optional>
#include <string_view>

namespace kelbrin {

// What Set Tag sets an ID3v2 tag's frames to, for a file of base name `baseName` (UTF-8 as far as it is;
// other bytes are taken as ISO-8859-1). `present` is what the tag holds now, where it could be
// read: with only the given fields changing, a track keeps its total and an album artist that
// was the artist follows the new one.
Id3v2Values id3v2ValuesFor(std::string_view baseName, const TagInputs& inputs,
                           const std::optional<TagText>& present = std::nullopt);

}  // namespace kelbrin
