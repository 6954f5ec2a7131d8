// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/tagrecord.h"

#include "commands/tag/utf8text.h"

#include <algorithm>
#include <cstring>

namespace kelbrin {

namespace {

void fill(TagRecord& record, id3v1::Field field, std::byte value)
{
    // There is no bounds check: the field must lie within the record, as the id3v1 constants do.
    std::fill_n(record.begin() + static_cast<std::ptrdiff_t>(field.offset), field.size, value);
}

// Spaces first, so that nothing of an older, longer text stays behind.
void writeField(TagRecord& record, id3v1::Field field, std::string_view latin1)
{
    fill(record, field, id3v1::Padding);
    // Longer text is cut without a mark: "20245" as a year leaves "2024".
    std::memcpy(record.data() + field.offset, latin1.data(), std::min(latin1.size(), field.size));
}

// An existing record keeps every byte that is not given, its genre
// included; a new one starts from what the ID3v2 tag holds.
TagRecord onlyGivenRecord(const std::optional<TagRecord>& existingTag, std::string_view baseName,
                          const TagInputs::Given& given, const std::optional<TagText>& id3v2)
{
    TagRecord record{};
    if (existingTag) {
        record = *existingTag;
    } else {
        fill(record, id3v1::Body, id3v1::Padding);
        std::memcpy(record.data(), id3v1::Identifier, id3v1::IdentifierSize);
        record[id3v1::GenreOffset] = id3v1::NoGenre;
        // The ID3v2 track is not carried over, as the comment takes all 30 bytes. Without an ID3v2
        // tag the fields stay blank until the given ones are written below.
        if (id3v2) {
            writeField(record, id3v1::Title, latin1FromUtf8(id3v2->title));
            writeField(record, id3v1::Artist, latin1FromUtf8(id3v2->artist));
            writeField(record, id3v1::Album, latin1FromUtf8(id3v2->album));
            writeField(record, id3v1::Year, latin1FromUtf8(id3v2->year));
            writeField(record, id3v1::Comment, latin1FromUtf8(id3v2->comment));
        }
    }
    if (given.clearsGenre)
        record[id3v1::GenreOffset] = id3v1::NoGenre;
    if (given.title)
        writeField(record, id3v1::Title, titleFromBaseName(baseName));
    const auto writeGiven = [&record](id3v1::Field field, const std::optional<std::string>& text) {
        // An empty value is still a value and blanks the field; only an absent one keeps it. A
        // given comment also overwrites an ID3v1.1 track, which lies in the comment's last bytes.
        if (text)
            writeField(record, field, latin1FromUtf8(*text));
    };
    writeGiven(id3v1::Artist, given.artist);
    writeGiven(id3v1::Album, given.album);
    writeGiven(id3v1::Year, given.year);
    writeGiven(id3v1::Comment, given.comment);
    return record;
}

}  // namespace

std::string titleFromBaseName(std::string_view baseName)
{
    // Converted first, so that the skip and the cut count characters and not UTF-8 bytes.
    const std::string latin1 = latin1FromUtf8(baseName);
    if (latin1.size() <= id3v1::TitleSkippedCharacters)
        return {};
    std::string title = latin1.substr(id3v1::TitleSkippedCharacters, id3v1::Title.size);
    // "01 Song" gives "Song". A name of 33 characters fits whole; one of 40 gives its characters 4
    // to 32 and then the mark, 30 in all.
    if (latin1.size() > id3v1::TitleSkippedCharacters + id3v1::Title.size)
        title.back() = id3v1::CutMark;
    return title;
}

TagRecord renderTagRecord(const std::optional<TagRecord>& existingTag, std::string_view baseName,
                          const TagInputs& inputs, const std::optional<TagText>& id3v2)
{
    if (inputs.onlyGiven)
        return onlyGivenRecord(existingTag, baseName, *inputs.onlyGiven, id3v2);
    TagRecord record{};
    // Previous has an effect on the record's start only if there is a tag; otherwise the body
    // begins as blanks.
    const bool keepExisting = existingTag && inputs.previous;
    if (keepExisting)
        record = *existingTag;
    else
        fill(record, id3v1::Body, id3v1::Padding);
    // Needed on both paths: the fill covers the body alone, and a kept record still loses its
    // genre.
    std::memcpy(record.data(), id3v1::Identifier, id3v1::IdentifierSize);
    record[id3v1::GenreOffset] = id3v1::NoGenre;

    // With noName the title is whatever the body began with: the old title if the record was kept,
    // else blanks.
    if (!inputs.noName)
        writeField(record, id3v1::Title, titleFromBaseName(baseName));

    // With Previous an empty field means "keep what the tag has".
    const auto writeText = [&](id3v1::Field field, const std::string& text) {
        // With Previous but no earlier tag, a skipped field stays blank from the fill, so nothing
        // undefined is written.
        if (!text.empty() || !inputs.previous)
            writeField(record, field, latin1FromUtf8(text));
    };
    writeText(id3v1::Artist, inputs.artist);
    writeText(id3v1::Album, inputs.album);
    writeText(id3v1::Year, inputs.year);
    writeText(id3v1::Comment, inputs.comment);
    return record;
}

}  // namespace kelbrin
