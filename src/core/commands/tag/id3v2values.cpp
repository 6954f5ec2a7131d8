// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/id3v2values.h"

#include "commands/tag/tagrecord.h"
#include "commands/tag/utf8text.h"

#include <algorithm>

namespace kelbrin {

namespace {

void appendUtf8(std::string& text, char32_t c)
{
    constexpr char32_t LastOneByte = 0x7F, LastTwoBytes = 0x7FF, LastThreeBytes = 0xFFFF;
    const auto put = [&text](char32_t bits) { text.push_back(static_cast<char>(bits)); };
    if (c <= LastOneByte) {
        put(c);
    } else if (c <= LastTwoBytes) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c <= LastThreeBytes) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// The name's characters from the `skipped`-th on, as UTF-8; a byte of a name
// that is not UTF-8 is read as the ISO-8859-1 character it would be in an
// ID3v1 tag.
std::string charactersFrom(std::string_view name, std::size_t skipped)
{
    std::string text;
    std::size_t position = 0;
    for (std::size_t count = 0; position < name.size(); ++count) {
        const std::size_t start = position;
        const std::optional<char32_t> c = nextCharacter(name, position);
        if (count < skipped)
            continue;
        if (c)
            text.append(name.substr(start, position - start));
        else
            appendUtf8(text, static_cast<unsigned char>(name[start]));
    }
    return text;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::string> trackFrom(std::string_view name)
{
    const auto digitsEnd = std::find_if_not(name.begin(), name.end(), isDigit);
    if (digitsEnd == name.begin() || digitsEnd == name.end() || *digitsEnd != ' ')
        return std::nullopt;
    std::string_view number(name.begin(), digitsEnd);
    while (number.size() > 1 && number.front() == '0')
        number.remove_prefix(1);
    return std::string(number);
}

std::string_view withoutLeadingZeros(std::string_view number)
{
    while (number.size() > 1 && number.front() == '0')
        number.remove_prefix(1);
    return number;
}

// The track the name gives, behind which the frame's total stays ("1/6" and
// the name "03 Rain" give "3/6"); none where the frame holds that track
// already, so that it stays as it is.
std::optional<std::string> trackKeepingTotal(const std::optional<std::string>& fromName, std::string_view present)
{
    if (!fromName)
        return std::nullopt;
    const std::size_t slash = present.find('/');
    if (withoutLeadingZeros(present.substr(0, slash)) == *fromName)
        return std::nullopt;
    return *fromName + std::string(slash == std::string_view::npos ? std::string_view() : present.substr(slash));
}

Id3v2Values onlyGivenValues(std::string_view baseName, const TagInputs::Given& given, const std::optional<TagText>& present)
{
    const auto field = [](const std::optional<std::string>& text) -> std::optional<std::string> {
        if (!text)
            return std::nullopt;
        return charactersFrom(*text, 0);
    };
    Id3v2Values values;
    if (given.title)
        values.title = charactersFrom(baseName, id3v1::TitleSkippedCharacters);
    values.artist = field(given.artist);
    values.album = field(given.album);
    values.year = field(given.year);
    values.comment = field(given.comment);
    values.track = trackKeepingTotal(trackFrom(baseName), present ? present->track : std::string());
    // An album artist that differs (a compilation's "Various Artists") is
    // the user's; one that repeats the artist repeats the corrected one.
    if (present && values.artist && !present->albumArtist.empty() && present->albumArtist == present->artist
        && *values.artist != present->artist)
        values.albumArtist = values.artist;
    return values;
}

}  // namespace

Id3v2Values id3v2ValuesFor(std::string_view baseName, const TagInputs& inputs, const std::optional<TagText>& present)
{
    if (inputs.onlyGiven)
        return onlyGivenValues(baseName, *inputs.onlyGiven, present);

    const auto field = [&inputs](const std::string& text) -> std::optional<std::string> {
        if (text.empty() && inputs.previous)
            return std::nullopt;
        return charactersFrom(text, 0);
    };
    Id3v2Values values;
    if (!inputs.noName)
        values.title = charactersFrom(baseName, id3v1::TitleSkippedCharacters);
    values.artist = field(inputs.artist);
    values.album = field(inputs.album);
    values.year = field(inputs.year);
    values.comment = field(inputs.comment);
    values.track = trackFrom(baseName);
    return values;
}

}  // namespace kelbrin
