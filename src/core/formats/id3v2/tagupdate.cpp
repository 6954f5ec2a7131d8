// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/tagupdate.h"

#include "formats/id3v2/framesequence.h"
#include "formats/id3v2/textframe.h"

#include <array>
#include <cstring>
#include <optional>
#include <string>

namespace kelbrin {

namespace {

// Padding that a grown or new tag gets, so that the next change fits in place.
constexpr std::size_t GrowthPadding = 1024;

constexpr unsigned V22MajorVersion = 2;

// COMM: encoding, language, then the description, ended by a zero of the
// encoding's width.
constexpr std::size_t CommentLanguageOffset = 1;
constexpr std::size_t CommentLanguageSize = 3;
constexpr std::size_t CommentDescriptionOffset = CommentLanguageOffset + CommentLanguageSize;
constexpr unsigned Utf16WithBom = 1;
constexpr unsigned Utf16BigEndian = 2;
constexpr std::size_t Utf16UnitSize = 2;
constexpr std::string_view DefaultCommentLanguage = "eng";

// The frames Set Tag sets, in the order new ones are added.
enum Slot { Title, Artist, Album, Year, Track, Comment, AlbumArtist, SlotCount };

// Comment leaves the switch for the last return. The result refers into values and must not
// outlive it.
const std::optional<std::string>& valueOf(const Id3v2Values& values, Slot slot)
{
    switch (slot) {
    case Title: return values.title;
    case Artist: return values.artist;
    case Album: return values.album;
    case Year: return values.year;
    case Track: return values.track;
    case AlbumArtist: return values.albumArtist;
    case Comment:
    case SlotCount: break;
    }
    return values.comment;
}

// Ids is indexed by Slot, so the two must keep the same order; only the year's ID depends on the
// version.
std::string_view frameIdOf(Slot slot, unsigned version)
{
    constexpr std::array<std::string_view, SlotCount> Ids{"TIT2", "TPE1", "TALB", "TDRC", "TRCK", "COMM", "TPE2"};
    if (slot == Year && version == id3v2::V23MajorVersion)
        return "TYER";
    return Ids[slot];
}

// Also false when fewer than width bytes remain: a cut-off terminator does not count.
bool isZeroUnit(std::span<const std::byte> data, std::size_t offset, std::size_t width)
{
    if (offset + width > data.size())
        return false;
    for (std::size_t i = 0; i < width; ++i)
        if (data[offset + i] != std::byte{0})
            return false;
    return true;
}

bool isByteOrderMark(std::span<const std::byte> data, std::size_t offset)
{
    if (offset + Utf16UnitSize > data.size())
        return false;
    const unsigned a = std::to_integer<unsigned>(data[offset]), b = std::to_integer<unsigned>(data[offset + 1]);
    return (a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF);
}

// Only the comment without a description is ours; others (iTunNORM and the
// like) belong to other programs.
bool hasEmptyDescription(std::span<const std::byte> data)
{
    if (data.size() <= CommentDescriptionOffset)
        return false;
    const unsigned encoding = std::to_integer<unsigned>(data[0]);
    // Encodings other than the two UTF-16 ones are taken to end strings with a single zero byte.
    if (encoding != Utf16WithBom && encoding != Utf16BigEndian)
        return isZeroUnit(data, CommentDescriptionOffset, 1);
    std::size_t offset = CommentDescriptionOffset;
    // With 01 "eng" FF FE 00 00 the offset moves from 4 to 6, where the zero unit shows the
    // description to be empty.
    if (encoding == Utf16WithBom && isByteOrderMark(data, offset))
        offset += Utf16UnitSize;
    return isZeroUnit(data, offset, Utf16UnitSize);
}

// Without a slot, the frame is one to carry over untouched.
struct Frame {
    std::optional<Slot> slot;
    std::string language;   // of a comment
};

// Matches the ID as this tag's version spells it, so a TDRC frame in a 2.3 tag has no slot and is
// kept. For comments the ID is not enough: the data must be readable and the description empty.
Frame classify(const TagLayout& layout, const FrameSpan& frame)
{
    for (int s = 0; s < SlotCount; ++s) {
        const auto slot = static_cast<Slot>(s);
        if (frame.id != frameIdOf(slot, layout.version))
            continue;
        if (slot != Comment)
            return {slot, {}};
        const auto data = frameData(layout, frame);
        if (!data || !hasEmptyDescription(*data))
            return {};
        // hasEmptyDescription has already made sure that there are more than four bytes, so the
        // three of the language are there.
        const auto* language = reinterpret_cast<const char*>(data->data() + CommentLanguageOffset);
        return {slot, std::string(language, CommentLanguageSize)};
    }
    return {};
}

std::vector<std::byte> renderSlot(Slot slot, const std::string& value, std::string_view language, FrameForm form)
{
    if (slot == Comment)
        return renderCommentFrame(value, language.empty() ? DefaultCommentLanguage : language, form);
    return renderTextFrame(frameIdOf(slot, form.version), value, form);
}

// The frames of `layout` with those Set Tag sets replaced where they stood,
// the first of each kind, and the others left out; new ones at the end. The
// frames kept are seen where they lie.
ByteRuns splicedFrames(const TagLayout& layout, const Id3v2Values& values)
{
    // New frames have to match the form of those kept beside them. For 2.3 the second member stays
    // false, since body() then gives the bytes with unsynchronisation undone.
    const FrameForm form{layout.version, layout.version == id3v2::V24MajorVersion && layout.unsynchronised()};
    // Marks the kinds already dealt with in the tag, whether replaced or removed.
    std::array<bool, SlotCount> placed{};
    ByteRuns frames;
    for (const FrameSpan& frame : layout.frames) {
        const Frame kind = classify(layout, frame);
        // The slot is tested first because valueOf needs one. A kind without a value is carried
        // over byte for byte.
        if (!kind.slot || !valueOf(values, *kind.slot)) {
            frames.appendSeen(layout.body().subspan(frame.offset, frame.size));
            continue;
        }
        const std::string& value = *valueOf(values, *kind.slot);
        if (!placed[*kind.slot] && !value.empty())
            frames.appendOwn(renderSlot(*kind.slot, value, kind.language, form));
        // Set even when an empty value wrote nothing. With a new title, a tag with two TIT2 frames
        // ends up with one, in the first one's place; with an empty title, both go.
        placed[*kind.slot] = true;
    }
    for (int s = 0; s < SlotCount; ++s) {
        const auto slot = static_cast<Slot>(s);
        const auto& value = valueOf(values, slot);
        // Adds the kinds the tag had no frame for. An empty language makes renderSlot use the
        // default for a comment.
        if (!placed[slot] && value && !value->empty())
            frames.appendOwn(renderSlot(slot, *value, {}, form));
    }
    return frames;
}

}  // namespace

// The order of the checks decides the answer: a 2.2 tag is reported as OldVersion even when there
// is nothing to set, and with nothing to set or no way to render frames the default result comes
// back before any damage is looked for. The updated runs can see bytes of `tag`, which must
// outlive them.
Id3v2Update updateId3v2Tag(std::span<const std::byte> tag, const Id3v2Values& values, bool overreaches)
{
    if (tag.size() > id3v2::MajorVersionOffset && std::to_integer<unsigned>(tag[id3v2::MajorVersionOffset]) == V22MajorVersion)
        return {Id3v2Update::Kind::OldVersion, {}};
    if (!values.setsAnything() || !canRenderId3v2Frames())
        return {};
    if (overreaches)
        return {Id3v2Update::Kind::Damaged, {}};
    const std::optional<TagLayout> layout = parseTagLayout(tag);
    if (!layout || !holdsOnlyItsOwnBytes(*layout, tag))
        return {Id3v2Update::Kind::Damaged, {}};
    // The layout must still be alive here, since the spliced frames of a resynchronised 2.3 tag
    // point into its own copy of the body.
    auto rendered = renderTag(*layout, splicedFrames(*layout, values), GrowthPadding);
    if (!rendered)
        return {Id3v2Update::Kind::Damaged, {}};
    return {Id3v2Update::Kind::Updated, std::move(*rendered)};
}

// Runs the same path as an update, starting from a layout with no frames, so that all frames come
// from the adding loop in splicedFrames. The result is empty when frames cannot be rendered or the
// tag cannot be put together.
ByteRuns newId3v2Tag(const Id3v2Values& values)
{
    if (!canRenderId3v2Frames())
        return {};
    TagLayout empty;
    empty.version = id3v2::V24MajorVersion;
    empty.totalSize = id3v2::HeaderSize;
    // The new bytes are zero, which leaves revision, flags and size at 0; only the identifier and
    // major version are filled in below.
    empty.header.resize(id3v2::HeaderSize);
    std::memcpy(empty.header.data(), id3v2::Identifier, id3v2::IdentifierSize);
    empty.header[id3v2::MajorVersionOffset] = std::byte{id3v2::V24MajorVersion};
    auto tag = renderTag(empty, splicedFrames(empty, values), GrowthPadding);
    return tag ? std::move(*tag) : ByteRuns{};
}

}  // namespace kelbrin
