// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/id3v2/byteruns.h"
#include "formats/id3v2/framevalues.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kelbrin {

// What becomes of the ID3v2 tag at the start of a file.
struct Id3v2Update {
    enum class Kind {
        Unchanged,    // nothing to set, or this build renders no frames
        OldVersion,   // a version 2.2 tag, left as it is
        Damaged,      // its frames do not add up, or its extent holds more: left as it is
        Updated,      // `tag` holds the new tag
    };
    Kind kind = Kind::Unchanged;
    // It sees the bytes of the old tag that it keeps where they lie.
    ByteRuns tag;
};

// The tag `tag` (all of it) with the values set, every other byte kept.
// A tag whose size claims bytes of the file that are not its own
// (`overreaches`, as the file around it shows) is damaged.
Id3v2Update updateId3v2Tag(std::span<const std::byte> tag, const Id3v2Values& values, bool overreaches = false);

// A new version 2.4 tag holding the values, with room to grow.
ByteRuns newId3v2Tag(const Id3v2Values& values);

}  // namespace kelbrin
