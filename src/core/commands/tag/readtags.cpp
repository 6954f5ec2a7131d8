// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/readtags.h"

#include "commands/tag/tagrecord.h"
#include "files/file.h"
#include "formats/id3v2/id3v2.h"
#include "formats/riff/mp3data.h"

namespace kelbrin {

namespace {

// An ID3v1.1 tag keeps the track in the comment's last byte, behind a zero.
constexpr std::size_t TrackZeroOffset = id3v1::Comment.offset + id3v1::Comment.size - 2;
// With the 3-byte identifier, the comment takes bytes 97 to 126, so the zero is at 125 and the
// track at 126.
constexpr std::size_t TrackOffset = TrackZeroOffset + 1;

std::string utf8FromLatin1(std::span<const std::byte> bytes)
{
    std::string text;
    for (std::byte b : bytes) {
        const auto c = std::to_integer<unsigned char>(b);
        if (c < 0x80) {
            text.push_back(static_cast<char>(c));
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9
            // gives 0xC3 0xA9.
            text.push_back(static_cast<char>(0xC0 | (c >> 6)));
            text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return text;
}

// Fields end at their first zero byte; trailing blanks are padding.
std::string fieldText(const TagRecord& record, id3v1::Field field)
{
    std::span<const std::byte> bytes(record.data() + field.offset, field.size);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == std::byte{0}) {
            bytes = bytes.first(i);
            break;
        }
    // Runs after the cut at the zero byte, so blanks in front of that zero go too; a field of
    // blanks only comes out empty.
    while (!bytes.empty() && bytes.back() == std::byte{' '})
        bytes = bytes.first(bytes.size() - 1);
    return utf8FromLatin1(bytes);
}

}  // namespace

TagText id3v1Text(const TagRecord& record)
{
    TagText text{fieldText(record, id3v1::Title), fieldText(record, id3v1::Artist), fieldText(record, id3v1::Album),
                 fieldText(record, id3v1::Year), fieldText(record, id3v1::Comment), {}};
    // A comment that fills its field has no zero here, and its last byte is text. Where the zero
    // stands, fieldText has ended the comment before the track byte. A track byte of 0 means no
    // track, and the text stays empty.
    if (record[TrackZeroOffset] == std::byte{0} && record[TrackOffset] != std::byte{0})
        text.track = std::to_string(std::to_integer<unsigned>(record[TrackOffset]));
    return text;
}

std::optional<FileTags> readFileTags(const std::filesystem::path& path)
{
    File file = File::open(path, File::Mode::Read);
    // A failed open and a failed size query both come out as -1 and end in the same nullopt.
    const std::int64_t length = file.isOpen() ? file.size() : -1;
    if (length < 0)
        return std::nullopt;
    FileTags tags;
    if (length >= static_cast<std::int64_t>(id3v1::TagSize)) {
        TagRecord record{};
        if (file.readAt(length - static_cast<std::int64_t>(id3v1::TagSize), record.data(), record.size())
            != static_cast<std::int64_t>(record.size()))
            return std::nullopt;
        // Without the identifier these bytes are not a tag: id3v1 stays empty, which is no
        // failure.
        if (startsWithTagIdentifier(record))
            tags.id3v1 = id3v1Text(record);
    }
    FileHead head(file);
    const std::int64_t tagSize = id3v2TagSizeAt(head, 0, length);
    // Negative is a failure and ends the whole reading, an ID3v1 tag already found included; 0
    // only means that no ID3v2 tag begins the file.
    if (tagSize < 0)
        return std::nullopt;
    if (tagSize > 0) {
        std::vector<std::byte> tag(static_cast<std::size_t>(tagSize));
        if (file.readAt(0, tag.data(), tag.size()) != tagSize)
            return std::nullopt;
        // Set apart from the fields, so the version is known even where they cannot be read; a
        // major version byte of 3 gives "2.3".
        tags.id3v2Version = "2." + std::to_string(std::to_integer<unsigned>(tag[id3v2::MajorVersionOffset]));
        tags.id3v2 = readId3v2Text(tag);
    }
    return tags;
}

}  // namespace kelbrin
