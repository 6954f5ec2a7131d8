// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The tag writer on any file and any field texts, in the window's way and in
// the command line's (only what is given changes): a tag read back gives the
// fields written, an earlier tag's other fields stay, the bytes before it
// stay, and the file grows by a tag or not at all; a file that holds no audio
// is refused and stays as it was. (This build renders no ID3v2 frames: an
// ID3v2 tag stays as it is.)
#include "formats/id3v1/id3v1.h"
#include "commands/tag/tagrecord.h"
#include "commands/tag/updatetag.h"
#include "commands/tag/utf8text.h"
#include "fuzzfile.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// The input is: flags, four field texts ended by zero bytes, then the file.
// Flags: 1 Previous, 2 NoName (the command line: title kept), 4 the command
// line's way, 8 to 64 artist, album, year and comment given there, 128 the
// genre cleared there.
std::string takeText(const std::uint8_t*& data, std::size_t& size)
{
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
    const std::size_t count = end ? static_cast<std::size_t>(end - data) : size;
    std::string text(reinterpret_cast<const char*>(data), count);
    const std::size_t used = std::min(size, count + 1);
    data += used;
    size -= used;
    return text;
}

std::string field(const std::vector<std::uint8_t>& file, kelbrin::id3v1::Field where)
{
    const std::size_t start = file.size() - kelbrin::id3v1::TagSize + where.offset;
    return std::string(file.begin() + static_cast<std::ptrdiff_t>(start),
                       file.begin() + static_cast<std::ptrdiff_t>(start + where.size));
}

std::string padded(std::string latin1, std::size_t size)
{
    latin1.resize(std::min(latin1.size(), size));
    latin1.resize(size, ' ');
    return latin1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    kelbrin::TagInputs inputs;
    const std::uint8_t flags = data[0];
    inputs.previous = (flags & 1) != 0;
    inputs.noName = (flags & 2) != 0;
    ++data;
    --size;
    inputs.artist = takeText(data, size);
    inputs.album = takeText(data, size);
    inputs.year = takeText(data, size);
    inputs.comment = takeText(data, size);
    const bool onlyGiven = (flags & 4) != 0;
    if (onlyGiven) {
        kelbrin::TagInputs::Given given;
        given.title = !inputs.noName;
        const auto maybe = [flags](int bit, const std::string& text) {
            return (flags & bit) != 0 ? std::optional<std::string>(text) : std::nullopt;
        };
        given.artist = maybe(8, inputs.artist);
        given.album = maybe(16, inputs.album);
        given.year = maybe(32, inputs.year);
        given.comment = maybe(64, inputs.comment);
        given.clearsGenre = (flags & 128) != 0;
        inputs.onlyGiven = given;
    }
    const auto path = fuzz::workFolder() / "01 title.mp3";
    fuzz::writeFile(path, data, size);
    const std::vector<std::uint8_t> before(data, data + size);
    const bool hadTag = fuzz::endsInTag(before);
    const kelbrin::FileOutcome outcome = kelbrin::UpdateTag(path, inputs);
    const std::vector<std::uint8_t> after = fuzz::readFile(path);
    // A file that holds no MPEG audio is refused as it is, saying what it holds.
    if (outcome.kind == kelbrin::FileOutcome::Kind::Refused) {
        const std::string refusal = "Not an MP3 file: 01 title.mp3 (";
        fuzz::check(outcome.statusLine.compare(0, refusal.size(), refusal) == 0 && outcome.statusLine.back() == ')',
                    "refused as not audio");
        fuzz::check(!hadTag && after == before, "a refused file stays as it was");
        return 0;
    }
    fuzz::check(outcome.succeeded(), "a writable file that holds audio is tagged");

    fuzz::check(after.size() == (hadTag ? size : size + 128), "replaced in place or appended");
    fuzz::check(fuzz::endsInTag(after), "the file ends in a tag");
    const std::size_t kept = after.size() - 128;
    fuzz::check(std::equal(after.begin(), after.begin() + static_cast<std::ptrdiff_t>(kept), before.begin()),
                "the bytes before the tag stay");
    namespace tag = kelbrin::id3v1;
    if (onlyGiven) {
        const kelbrin::TagInputs::Given& given = *inputs.onlyGiven;
        fuzz::check(after.back() == (hadTag && !given.clearsGenre ? before.back() : 255), "genre kept or none");
        // A field not given keeps an earlier tag's bytes; a new tag may take
        // it from an ID3v2 tag, which this build does not read back.
        const auto expectField = [&](tag::Field where, const std::optional<std::string>& text, const char* what) {
            if (text)
                fuzz::check(field(after, where) == padded(kelbrin::latin1FromUtf8(*text), where.size), what);
            else if (hadTag)
                fuzz::check(field(after, where) == field(before, where), what);
        };
        expectField(tag::Artist, given.artist, "artist given or kept");
        expectField(tag::Album, given.album, "album given or kept");
        expectField(tag::Year, given.year, "year given or kept");
        expectField(tag::Comment, given.comment, "comment given or kept");
        expectField(tag::Title, given.title ? std::optional<std::string>("title") : std::nullopt, "title from the name or kept");
        return 0;
    }
    fuzz::check(after.back() == 255, "no genre");
    const auto expectField = [&](tag::Field where, const std::string& text, const char* what) {
        if (inputs.previous && text.empty() && hadTag)
            fuzz::check(field(after, where) == field(before, where), what);
        else
            fuzz::check(field(after, where) == padded(kelbrin::latin1FromUtf8(text), where.size), what);
    };
    expectField(tag::Artist, inputs.artist, "artist read back");
    expectField(tag::Album, inputs.album, "album read back");
    expectField(tag::Year, inputs.year, "year read back");
    expectField(tag::Comment, inputs.comment, "comment read back");
    if (!inputs.noName)
        fuzz::check(field(after, tag::Title) == padded("title", tag::Title.size), "title from the file name");
    else if (inputs.previous && hadTag)
        fuzz::check(field(after, tag::Title) == field(before, tag::Title), "title kept");
    else
        fuzz::check(field(after, tag::Title) == padded("", tag::Title.size), "no title");
    return 0;
}
