// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/tagtext.h"

#include "formats/id3v2/frametext.h"

#ifdef KELBRIN_HAVE_TAGLIB
#include <id3v2tag.h>
#include <mpegfile.h>
#include <taglib.h>
#include <tbytevectorstream.h>
#include <tpropertymap.h>
#endif

namespace kelbrin {

#ifdef KELBRIN_HAVE_TAGLIB

namespace {

// Reads a tag's text fields through readFramesText and, in builds with TagLib, falls back on that
// library when the first reading gives nullopt. TagLib gets the tag as an in-memory stream and
// returns a property map, from which the first value of each key is taken as UTF-8, or an empty
// string if there is none. Without TagLib the first reading is final.
std::string field(const TagLib::PropertyMap& properties, const char* key)
{
    const auto found = properties.find(key);
    if (found == properties.end() || found->second.isEmpty())
        return {};
    return found->second.front().to8Bit(true);
}

}  // namespace

std::optional<TagText> readId3v2Text(std::span<const std::byte> tag)
{
    // TagLib 1.13 takes a 2.3 extended header's size for the 2.4 one's, which
    // counts itself, and loses the frames behind it: our own reading comes first.
    if (auto text = readFramesText(tag))
        return text;
    TagLib::ByteVectorStream stream(TagLib::ByteVector(reinterpret_cast<const char*>(tag.data()),
                                                       static_cast<unsigned>(tag.size())));
    // The file only borrows the stream, which must therefore be declared first and outlive it. The
    // false skips audio properties, as only the tag is wanted.
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    TagText text;
    // From here on a failure means empty fields, so nullopt is never returned in this build.
    if (!file.isValid() || !file.hasID3v2Tag())
        return text;
    const TagLib::PropertyMap properties = file.ID3v2Tag()->properties();
    text.title = field(properties, "TITLE");
    text.artist = field(properties, "ARTIST");
    text.album = field(properties, "ALBUM");
    text.year = field(properties, "DATE");
    text.comment = field(properties, "COMMENT");
    text.track = field(properties, "TRACKNUMBER");
    text.albumArtist = field(properties, "ALBUMARTIST");
    return text;
}

std::string id3v2LibraryName()
{
    return "TagLib " + std::to_string(TAGLIB_MAJOR_VERSION) + "." + std::to_string(TAGLIB_MINOR_VERSION) + "."
         + std::to_string(TAGLIB_PATCH_VERSION);
}

#else

std::optional<TagText> readId3v2Text(std::span<const std::byte> tag) { return readFramesText(tag); }
std::string id3v2LibraryName() { return {}; }

#endif

}  // namespace kelbrin
