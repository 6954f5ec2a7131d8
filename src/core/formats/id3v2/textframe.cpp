// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/id3v2/textframe.h"

#include "formats/id3v2/framesequence.h"

#ifdef KELBRIN_HAVE_TAGLIB
#include <commentsframe.h>
#include <textidentificationframe.h>
#include <tstring.h>
#endif

#include <algorithm>

namespace kelbrin {

#ifdef KELBRIN_HAVE_TAGLIB

namespace {

// Renders whole ID3v2 frames by letting TagLib build them and copying the result into a byte
// vector. Both renderers take the same path: the UTF-8 text becomes a TagLib string, `encodingFor`
// picks how it is stored, and `finished` sets the version, renders and marks the flags. In a build
// without TagLib the same functions exist but return empty vectors, and `canRenderId3v2Frames`
// tells a caller which build it has.
constexpr unsigned LastLatin1Character = 0xFF;

TagLib::String::Type encodingFor(const TagLib::String& text, FrameForm form)
{
    // This comes before the Latin-1 test because Latin-1 stores ÿ as a bare 0xFF and UTF-16 opens
    // with a byte order mark of FF and FE, either of which could form a false sync.
    if (form.unsynchronised)
        return TagLib::String::UTF8;
    // Empty text passes and becomes Latin-1. "é" (0xE9) fits, "€" (0x20AC) does not, and one such
    // character decides for the whole text.
    const bool latin1 = std::all_of(text.begin(), text.end(),
                                    [](wchar_t c) { return static_cast<unsigned>(c) <= LastLatin1Character; });
    if (latin1)
        return TagLib::String::Latin1;
    return form.version == id3v2::V24MajorVersion ? TagLib::String::UTF8 : TagLib::String::UTF16;
}

// A frame rendered for the version of the tag it goes into: the frame
// header's version is TagLib's to set, from within a frame.
template <typename Frame>
class VersionedFrame : public Frame {
public:
    using Frame::Frame;
    void setVersion(unsigned version) { this->header()->setVersion(version); }
};

template <typename Frame>
std::vector<std::byte> finished(VersionedFrame<Frame>& frame, FrameForm form)
{
    // The version must be set before rendering, which writes the header in that version's form: a
    // size of 200 is 00 00 00 C8 in 2.3 but 00 00 01 48 in 2.4.
    frame.setVersion(form.version);
    const TagLib::ByteVector rendered = frame.render();
    std::vector<std::byte> bytes(rendered.size());
    std::transform(rendered.begin(), rendered.end(), bytes.begin(), [](char c) { return std::byte(static_cast<unsigned char>(c)); });
    // Only the flag is added, with the other flag bits kept; no zero bytes are inserted into the
    // frame. The size test keeps the write inside a result shorter than a frame header.
    if (form.unsynchronised && bytes.size() >= id3v2::FrameHeaderSize)
        bytes[id3v2::FrameFormatFlagsOffset] |= std::byte{id3v2::V24FrameUnsynchronised};
    return bytes;
}

}  // namespace

bool canRenderId3v2Frames() { return true; }

std::vector<std::byte> renderTextFrame(std::string_view id, std::string_view utf8, FrameForm form)
{
    const TagLib::String text(std::string(utf8), TagLib::String::UTF8);
    // The length goes along with the pointer because a string view need not end in a zero.
    VersionedFrame<TagLib::ID3v2::TextIdentificationFrame> frame(TagLib::ByteVector(id.data(), static_cast<unsigned>(id.size())),
                                                 encodingFor(text, form));
    frame.setText(text);
    return finished(frame, form);
}

std::vector<std::byte> renderCommentFrame(std::string_view utf8, std::string_view language, FrameForm form)
{
    const TagLib::String text(std::string(utf8), TagLib::String::UTF8);
    VersionedFrame<TagLib::ID3v2::CommentsFrame> frame(encodingFor(text, form));
    frame.setLanguage(TagLib::ByteVector(language.data(), static_cast<unsigned>(language.size())));
    frame.setText(text);
    return finished(frame, form);
}

#else

bool canRenderId3v2Frames() { return false; }
std::vector<std::byte> renderTextFrame(std::string_view, std::string_view, FrameForm) { return {}; }
std::vector<std::byte> renderCommentFrame(std::string_view, std::string_view, FrameForm) { return {}; }

#endif

}  // namespace kelbrin
