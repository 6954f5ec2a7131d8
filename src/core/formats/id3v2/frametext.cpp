// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/frametext.h"

#include "formats/id3v2/framesequence.h"

#include <array>
#include <set>
#include <string_view>
#include <utility>

namespace kelbrin {

namespace {

using namespace id3v2;

// Turns the stored bytes of ID3v2 text and comment frames into UTF-8 and picks one value for each
// shown field of a tag. readFramesText parses the layout, gets each frame's data from frameData
// and passes it to textFrameValue or plainCommentValue. Both read the encoding byte, cut out a
// string with firstString while it is still in its stored form, and only then convert it with
// decoded, because the width of the terminator depends on the encoding. Malformed characters are
// replaced, not treated as failures.
constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr char32_t ByteOrderMark = 0xFEFF;
// FF FE read as big-endian gives this value, which tells fromUtf16 that the text is little-endian.
constexpr char32_t SwappedByteOrderMark = 0xFFFE;
constexpr char32_t FirstHighSurrogate = 0xD800;
constexpr char32_t FirstLowSurrogate = 0xDC00;
constexpr char32_t LastSurrogate = 0xDFFF;
constexpr char32_t FirstSupplementary = 0x10000;
constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr unsigned SurrogateBits = 10;

// Does not check the offset; callers compare it with the size first.
unsigned byteAt(std::span<const std::byte> bytes, std::size_t offset) { return std::to_integer<unsigned>(bytes[offset]); }

bool isUtf16(unsigned encoding) { return encoding == Utf16WithBomEncoding || encoding == Utf16BigEndianEncoding; }

// Encodes whatever it is given, so callers must replace surrogates and values above 0x10FFFF
// first. U+00E9 takes the second branch and becomes C3 A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < FirstSupplementary) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// A Latin-1 byte is its own code point, so bytes from 0x80 up grow to two bytes of UTF-8.
std::string fromLatin1(std::span<const std::byte> bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        appendUtf8(text, byteAt(bytes, i));
    return text;
}

// Well-formed sequences are kept; every byte of one that is not becomes
// U+FFFD, so that what is shown (and put in JSON) is UTF-8 whatever the tag holds.
std::string fromUtf8(std::span<const std::byte> bytes)
{
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned lead = byteAt(bytes, i);
        // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF; they get
        // length 0, as does a stray continuation byte (80 to BF).
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5                 ? 4
                                                                         : 0;
        // Keeps the lead byte's payload bits. For E2 82 AC that is 2, which the loop below turns
        // into 0x82 and then 0x20AC.
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the data fails here, which also keeps the loop below
        // from reading past the end.
        bool wellFormed = length != 0 && i + length <= bytes.size();
        for (std::size_t k = 1; wellFormed && k < length; ++k) {
            const unsigned next = byteAt(bytes, i + k);
            wellFormed = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond Unicode.
        static constexpr std::array<char32_t, 5> Smallest = {0, 0, 0x80, 0x800, FirstSupplementary};
        // E0 80 AF yields 0x2F, below the 0x800 that three bytes must reach, and ED A0 80 yields
        // the surrogate 0xD800.
        if (wellFormed && (c < Smallest[length] || (c >= FirstHighSurrogate && c <= LastSurrogate) || c > LastCodePoint))
            wellFormed = false;
        if (!wellFormed) {
            appendUtf8(text, ReplacementCharacter);
            // Moves on by one byte only, so that a good character behind a broken lead byte
            // survives: C3 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        // A mark is dropped only at the very start; further on it is kept as a character.
        if (!(i == 0 && c == ByteOrderMark))
            appendUtf8(text, c);
        i += length;
    }
    return text;
}

// A byte order mark decides the order where there is one; UTF-16 without
// one is big-endian.
std::string fromUtf16(std::span<const std::byte> bytes)
{
    bool bigEndian = true;
    // Sees bigEndian by reference: the mark itself is read as big-endian, and the units after it
    // in the order it chose.
    const auto unitAt = [&](std::size_t offset) -> char32_t {
        const unsigned first = byteAt(bytes, offset), second = byteAt(bytes, offset + 1);
        return bigEndian ? (first << 8) | second : (second << 8) | first;
    };
    std::size_t i = 0;
    if (bytes.size() >= 2) {
        const char32_t mark = unitAt(0);
        if (mark == ByteOrderMark || mark == SwappedByteOrderMark) {
            bigEndian = mark == ByteOrderMark;
            i = 2;
        }
    }
    std::string text;
    // An odd byte left at the end is ignored.
    for (; i + 2 <= bytes.size(); i += 2) {
        char32_t c = unitAt(i);
        if (c >= FirstHighSurrogate && c < FirstLowSurrogate && i + 4 <= bytes.size()) {
            const char32_t low = unitAt(i + 2);
            if (low >= FirstLowSurrogate && low <= LastSurrogate) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step below
                // passes the low unit, the loop's own step the high one.
                c = FirstSupplementary + ((c - FirstHighSurrogate) << SurrogateBits) + (low - FirstLowSurrogate);
                i += 2;
            }
        }
        // A surrogate still here has no partner; the unit behind it is read on its own.
        appendUtf8(text, c >= FirstHighSurrogate && c <= LastSurrogate ? ReplacementCharacter : c);
    }
    return text;
}

// An encoding byte above 3 gives an empty string, not an error.
std::string decoded(unsigned encoding, std::span<const std::byte> bytes)
{
    switch (encoding) {
    case Latin1Encoding: return fromLatin1(bytes);
    case Utf16WithBomEncoding:
    case Utf16BigEndianEncoding: return fromUtf16(bytes);
    case Utf8Encoding: return fromUtf8(bytes);
    default: return {};
    }
}

// The first string of `bytes`, up to its terminator (one zero byte, or two
// on a character boundary in UTF-16), and where the next one begins.
std::pair<std::span<const std::byte>, std::size_t> firstString(unsigned encoding, std::span<const std::byte> bytes)
{
    const std::size_t unit = isUtf16(encoding) ? 2 : 1;
    // Moves by whole units, so the two zeros in the middle of 41 00 00 42 do not end a UTF-16
    // string.
    for (std::size_t i = 0; i + unit <= bytes.size(); i += unit) {
        bool terminator = true;
        for (std::size_t k = 0; k < unit; ++k)
            terminator = terminator && bytes[i + k] == std::byte{0};
        if (terminator)
            return {bytes.first(i), i + unit};
    }
    // Without a terminator the string takes everything, and the next one begins at the end, where
    // subspan is still valid and empty.
    return {bytes, bytes.size()};
}

using Member = std::string TagText::*;
// Member pointers let one loop fill all these fields; year and comment are absent because choosing
// their frame takes more than a matching ID.
constexpr std::array<std::pair<std::string_view, Member>, 5> TextFields{{
    {"TIT2", &TagText::title},
    {"TPE1", &TagText::artist},
    {"TALB", &TagText::album},
    {"TRCK", &TagText::track},
    {"TPE2", &TagText::albumArtist},
}};
// Version 2.4 replaced the year frame by a recording time; taggers write
// either into either version.
constexpr std::string_view YearFrame = "TYER";
constexpr std::string_view RecordingTimeFrame = "TDRC";
constexpr std::string_view CommentFrame = "COMM";

}  // namespace

std::string textFrameValue(std::span<const std::byte> data)
{
    if (data.size() < TextEncodingSize)
        return {};
    const unsigned encoding = byteAt(data, 0);
    return decoded(encoding, firstString(encoding, data.subspan(TextEncodingSize)).first);
}

std::optional<std::string> plainCommentValue(std::span<const std::byte> data)
{
    if (data.size() < TextEncodingSize + CommentLanguageSize)
        return std::nullopt;
    const unsigned encoding = byteAt(data, 0);
    const auto strings = data.subspan(TextEncodingSize + CommentLanguageSize);
    const auto [description, textStart] = firstString(encoding, strings);
    // Judged after decoding, so that a description made up of a byte order mark alone counts as
    // empty.
    if (!decoded(encoding, description).empty())
        return std::nullopt;
    return decoded(encoding, firstString(encoding, strings.subspan(textStart)).first);
}

std::optional<TagText> readFramesText(std::span<const std::byte> tag)
{
    const std::optional<TagLayout> layout = parseTagLayout(tag);
    if (!layout)
        return std::nullopt;
    TagText text;
    std::optional<std::string> year, recordingTime, comment;
    // The first frame of each kind is the one players show.
    std::set<std::string_view> seen;
    for (const FrameSpan& frame : layout->frames) {
        const auto data = frameData(*layout, frame);
        // An unreadable frame does not claim its kind: a later readable one with the same ID can
        // still supply the value.
        if (!data)
            continue;
        if (frame.id == CommentFrame) {
            // Stays open while COMM frames with descriptions return nullopt; the first without one
            // wins, even if its text is empty.
            if (!comment)
                comment = plainCommentValue(*data);
            continue;
        }
        if (frame.id == YearFrame && !year)
            year = textFrameValue(*data);
        else if (frame.id == RecordingTimeFrame && !recordingTime)
            recordingTime = textFrameValue(*data);
        // The ID is marked as seen only on a match, and an empty first value still shuts out later
        // frames of that ID.
        for (const auto& [id, member] : TextFields)
            if (frame.id == id && seen.insert(id).second)
                text.*member = textFrameValue(*data);
    }
    const bool version23 = layout->version == V23MajorVersion;
    // Each version prefers its own year frame. The other counts only when the preferred one is
    // absent, not when it is present but empty.
    const auto& preferred = version23 ? year : recordingTime;
    const auto& other = version23 ? recordingTime : year;
    text.year = preferred ? *preferred : other.value_or(std::string{});
    text.comment = comment.value_or(std::string{});
    return text;
}

}  // namespace kelbrin
