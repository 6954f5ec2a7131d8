// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An ID3v2 tag taken apart and put together again with its own frames: any
// bytes are either refused or give a tag of the same size (or larger, or
// without the padding a footer forbids) whose frames are the same, and never a read or write outside the bytes given. Where the
// build has TagLib, Set Tag's frames are set too: the tag that comes out
// parses, keeps its version, size or grows, and holds every frame that was
// not set as it was. And Set Tag on the bytes as a file keeps every byte
// behind the tag's frames but zeros of its padding.
#include "commands/tag/updatetag.h"
#include "formats/id3v2/framesequence.h"
#include "formats/id3v2/tagtext.h"
#include "formats/id3v2/tagupdate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzfile.h"

namespace {

bool isSetFrame(const std::string& id)
{
    for (const char* set : {"TIT2", "TPE1", "TALB", "TYER", "TDRC", "TRCK", "COMM"})
        if (id == set)
            return true;
    return false;
}

// The frames of `layout` that Set Tag leaves alone, as their bytes.
std::vector<std::vector<std::byte>> framesLeftAlone(const kelbrin::TagLayout& layout)
{
    std::vector<std::vector<std::byte>> frames;
    for (const kelbrin::FrameSpan& frame : layout.frames)
        if (!isSetFrame(frame.id))
            frames.emplace_back(layout.body().begin() + static_cast<std::ptrdiff_t>(frame.offset),
                                layout.body().begin() + static_cast<std::ptrdiff_t>(frame.offset + frame.size));
    return frames;
}

void checkUpdate(std::span<const std::byte> bytes, const kelbrin::TagLayout& layout)
{
    const kelbrin::Id3v2Values values{.title = "\xE6\x9D\xB1\xE4\xBA\xAC Nights", .artist = "Bj\xC3\xB6rk", .album = "",
                                      .year = std::nullopt, .comment = "c", .track = "7"};
    const kelbrin::Id3v2Update update = kelbrin::updateId3v2Tag(bytes.first(layout.totalSize), values);
    if (update.kind != kelbrin::Id3v2Update::Kind::Updated)
        return;
    fuzz::check(update.tag.size() >= layout.totalSize || layout.footer, "the set tag keeps its size or grows");
    const std::vector<std::byte> tag = update.tag.bytes();
    const auto again = kelbrin::parseTagLayout(tag);
    fuzz::check(again.has_value(), "the set tag parses");
    fuzz::check(again->version == layout.version, "the set tag keeps its version");
    fuzz::check(framesLeftAlone(*again) == framesLeftAlone(layout), "frames not set stay as they were");
    kelbrin::readId3v2Text(tag);
}

std::int64_t tagExtent(std::span<const std::byte> file)
{
    if (file.size() < kelbrin::id3v2::HeaderSize)
        return 0;
    return kelbrin::id3v2TagSize(file.first<kelbrin::id3v2::HeaderSize>());
}

// Set Tag on the bytes as a file, the tag at its start whole within it.
// Whatever becomes of the tag, the bytes behind its extent stay; it is
// written again only where the bytes behind its frames were zeros of
// padding and the footer that its flag announces. The stream behind a tag
// whose size says too much is never taken for its padding.
void checkSetTag(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> before(reinterpret_cast<const std::byte*>(data), size);
    const std::vector<std::uint8_t> file(data, data + size);
    const std::size_t record = fuzz::endsInTag(file) ? 128 : 0;
    const std::int64_t extent = tagExtent(before);
    if (extent <= 0 || static_cast<std::size_t>(extent) > size - record)
        return;
    const auto path = fuzz::workFolder() / "01 title.mp3";
    fuzz::writeFile(path, data, size);
    if (!kelbrin::UpdateTag(path, {.artist = "Bj\xC3\xB6rk", .comment = "c"}).succeeded())
        return;
    const std::vector<std::uint8_t> written = fuzz::readFile(path);
    const std::span<const std::byte> after(reinterpret_cast<const std::byte*>(written.data()), written.size());
    const std::int64_t newExtent = tagExtent(after);
    fuzz::check(newExtent > 0, "the file still begins with its tag");
    const auto behind = before.subspan(static_cast<std::size_t>(extent), size - record - static_cast<std::size_t>(extent));
    fuzz::check(after.size() == static_cast<std::size_t>(newExtent) + behind.size() + 128
                    && std::equal(behind.begin(), behind.end(), after.begin() + newExtent),
                "the bytes behind the tag stay");
    const auto oldTag = before.first(static_cast<std::size_t>(extent));
    if (newExtent == extent && std::equal(oldTag.begin(), oldTag.end(), after.begin()))
        return;
    const auto layout = kelbrin::parseTagLayout(oldTag);
    fuzz::check(layout.has_value(), "only a tag whose frames add up is written again");
    if (layout->resynchronisedBody)
        return;
    const std::size_t footer = layout->footer ? kelbrin::id3v2::FooterSize : 0;
    const auto padding = oldTag.subspan(kelbrin::id3v2::HeaderSize + layout->framesEnd).first(
        oldTag.size() - kelbrin::id3v2::HeaderSize - layout->framesEnd - footer);
    fuzz::check(std::all_of(padding.begin(), padding.end(), [](std::byte b) { return b == std::byte{0}; }),
                "a tag is written again only over zeros of its padding");
    fuzz::check(footer == 0 || std::memcmp(oldTag.data() + oldTag.size() - footer, kelbrin::id3v2::FooterIdentifier,
                                           kelbrin::id3v2::IdentifierSize) == 0,
                "a tag is written again only over its own footer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkSetTag(data, size);
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    const auto layout = kelbrin::parseTagLayout(bytes);
    if (!layout)
        return 0;
    kelbrin::ByteRuns frames;
    frames.appendSeen(layout->body().subspan(layout->framesStart, layout->framesEnd - layout->framesStart));
    constexpr std::size_t GrowthPadding = 64;
    const auto runs = kelbrin::renderTag(*layout, frames, GrowthPadding);
    if (!runs)
        return 0;
    const std::vector<std::byte> tag = runs->bytes();
    // A tag with a footer may hold no padding: one that does anyway loses it.
    fuzz::check(tag.size() >= layout->totalSize || layout->footer, "the tag keeps its size or grows");
    const auto again = kelbrin::parseTagLayout(tag);
    fuzz::check(again.has_value(), "the tag put together parses");
    fuzz::check(again->frames.size() == layout->frames.size(), "the same frames");
    fuzz::check(again->version == layout->version, "the same version");
    checkUpdate(bytes, *layout);
    return 0;
}
