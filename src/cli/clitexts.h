// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/fileoutcome.h"
#include "cli/options.h"

#include <string>
#include <string_view>
#include <vector>

// The command line's own texts: what its dry run says it would do, what -v
// says was done, and the summary's word for the files changed.
namespace kelbrin::cli::texts {

inline std::string wouldWrite(std::string_view name) { return "Would write: " + std::string(name); }
inline std::string wouldReplace(std::string_view name) { return "Would replace: " + std::string(name); }
inline std::string_view fieldName(FieldChange::Field field)
{
    switch (field) {
    case FieldChange::Field::Title: return "title";
    case FieldChange::Field::Artist: return "artist";
    case FieldChange::Field::Album: return "album";
    case FieldChange::Field::Year: return "year";
    case FieldChange::Field::Comment: return "comment";
    case FieldChange::Field::Track: break;
    }
    return "track";
}

inline std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// One shape for every field: `year "2019" (kept)` where it stays as it is,
// `comment "ripped by me" -> ""` where it changes, `title "Intro"` where it
// is written as it was.
inline std::string fieldChange(const FieldChange& change)
{
    std::string text = std::string(fieldName(change.field)) + " " + inQuotes(change.before);
    if (change.before != change.after)
        return text + " -> " + inQuotes(change.after);
    return change.written ? text : text + " (kept)";
}

// " (title "Intro", artist "Band", ...)"; nothing where no field is told.
inline std::string fieldChanges(const std::vector<FieldChange>& changes)
{
    std::string text;
    for (const FieldChange& change : changes)
        text += (text.empty() ? " (" : ", ") + fieldChange(change);
    return text.empty() ? text : text + ")";
}

inline std::string wouldTag(std::string_view name, const std::vector<FieldChange>& changes)
{
    return "Would tag: " + std::string(name) + fieldChanges(changes);
}
inline std::string wouldRename(std::string_view from, std::string_view to)
{
    return "Would rename: " + std::string(from) + " to " + std::string(to);
}

inline std::string newId3v2Tag(std::string_view version) { return "a new ID3v" + std::string(version) + " tag"; }
// An ID3v2 tag that outgrows its room moves the audio.
inline constexpr std::string_view WrittenAnew = "the file written anew";

inline std::string wrote(std::string_view name) { return "Wrote: " + std::string(name); }
inline std::string tagged(std::string_view name, const std::vector<FieldChange>& changes)
{
    return "Tagged: " + std::string(name) + fieldChanges(changes);
}
inline std::string listed(std::string_view name) { return "Listed: " + std::string(name); }
inline std::string renamed(std::string_view from, std::string_view to)
{
    return "Renamed: " + std::string(from) + " to " + std::string(to);
}

// --gapless asks for what --bytes (or --adjust, a byte join's) turns off.
inline std::string gaplessOrBytes(bool adjust)
{
    return adjust ? "--adjust overlaps bytes: it does not go with --gapless"
                  : "--gapless and --bytes do not go together";
}

// Refusals that the window words with its labels "File 1" and "File 2".
inline std::string cutOutsideFile(std::string_view name, std::string_view lengthText)
{
    return "The cut position must lie inside " + std::string(name) + " (" + std::string(lengthText) + ")";
}
inline std::string notSameFormatAs(std::string_view second, std::string_view first, std::string_view firstFormat,
                                   std::string_view secondFormat)
{
    return std::string(second) + " is not in the same format as " + std::string(first) + " (" +
        std::string(firstFormat) + " / " + std::string(secondFormat) + ")";
}

inline std::string linkNotFollowed(std::string_view name) { return "Link not followed: " + std::string(name); }

inline std::string_view changedWord(Command command)
{
    switch (command) {
    case Command::Convert:
    case Command::ToMp3: return "converted";
    case Command::Tag: return "tagged";
    case Command::M3u: return "listed";
    case Command::RemoveMark: return "renamed";
    case Command::Cut: return "cut";
    case Command::Join: return "joined";
    case Command::Length: return "measured";
    case Command::Show: return "shown";
    case Command::None: break;
    }
    return "done";
}

}  // namespace kelbrin::cli::texts
