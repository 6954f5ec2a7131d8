// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/batchframe.h"
#include "batch/fileoutcome.h"
#include "formats/id3v2/framevalues.h"
#include "commands/tag/taginputs.h"
#include "commands/tag/tagrecord.h"

#include <optional>
#include <vector>

#include <filesystem>

namespace kelbrin {

// Writes the ID3v1 tag of the file at `path`: its title from the file's base
// name, the rest from `inputs`. A tag at the end of the file is replaced in
// place, otherwise the record is appended. The file is never created, and
// when the tag cannot be written the file keeps its length.
FileOutcome UpdateTag(const std::filesystem::path& path, const TagInputs& inputs);

// What Set Tag would do with the file at `path`, found as it finds it before
// writing: the record it would write, or the outcome that says why not; the
// values an ID3v2 tag at the file's start would get, or the line that says
// why it stays as it is.
struct TagPlan {
    FileOutcome outcome;
    std::optional<TagRecord> record;
    // "2.3"; empty when the file neither has nor gets an ID3v2 tag.
    std::string id3v2Version;
    std::optional<Id3v2Values> id3v2Values;
    // The new ID3v2 tag does not fit where the old one was: the file is
    // written anew.
    bool rewritesFile = false;
    // The file gets an ID3v2 tag it did not have.
    bool addsId3v2 = false;
    // Field by field, where only the given fields change (see FileOutcome).
    std::vector<FieldChange> changes;
};
// A file a walk `listed` is opened as listed (see Listed).
TagPlan planTag(const std::filesystem::path& path, const TagInputs& inputs, const Listed& listed = {});

// The Set Tag command over the file list's selection. It leaves the list as
// it is, selection included.
BatchResult runSetTag(BatchContext& context, const TagInputs& inputs);

}  // namespace kelbrin
