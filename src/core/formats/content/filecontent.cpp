// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/content/filecontent.h"

#include "formats/riff/mp3data.h"
#include "formats/riff/waveheader.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace kelbrin {

namespace {

constexpr std::array<unsigned char, 3> JpegMagic = {0xFF, 0xD8, 0xFF};
constexpr std::array<unsigned char, 8> PngMagic = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Format tags of wave files that hold samples rather than a compressed stream.
constexpr std::uint16_t PcmFormatTag = 0x0001;
constexpr std::uint16_t FloatFormatTag = 0x0003;
constexpr std::uint16_t ExtensibleFormatTag = 0xFFFE;
// Enough to tell text from binary data, as a pager does.
constexpr std::size_t TextSampleSize = 512;
constexpr unsigned char Tab = 0x09;
constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char Space = 0x20;
constexpr unsigned char Delete = 0x7F;

FileContent holding(FileContent::Kind kind, std::optional<FrameHeader> header = std::nullopt) { return {kind, header}; }

// The size is compared first, so a sample shorter than the magic is refused without reading past
// its end.
template <std::size_t N>
bool startsWith(std::span<const std::byte> bytes, const std::array<unsigned char, N>& magic)
{
    return bytes.size() >= N
        && std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](unsigned char m, std::byte b) { return std::to_integer<unsigned char>(b) == m; });
}

// How many bytes a UTF-8 sequence that begins with `lead` takes; 0 when no sequence begins so.
int utf8SequenceLength(unsigned char lead)
{
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII characters, so they fall through to
    // 0, as do the continuation bytes 0x80 to 0xBF.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Printable characters and line breaks in ASCII or UTF-8; a sequence cut
// off by the sample's end still counts.
bool looksLikeText(std::span<const std::byte> bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = std::to_integer<unsigned char>(bytes[i]);
        if (c < 0x80) {
            // 0x09 to 0x0D pass as white space; any other control character, a zero byte included,
            // makes the sample binary.
            if ((c < Space && (c < Tab || c > CarriageReturn)) || c == Delete)
                return false;
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(c);
        if (length == 0)
            return false;
        // Stops at the sample's end: 0xE2 as the last byte of 512 passes, though two more bytes
        // belong to it. Those present must lie in 0x80 to 0xBF.
        for (int k = 1; k < length && i + k < bytes.size(); ++k)
            if ((std::to_integer<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

bool isPcmFormat(std::uint16_t formatTag)
{
    return formatTag == PcmFormatTag || formatTag == FloatFormatTag || formatTag == ExtensibleFormatTag;
}

// MPEG frames of any layer: a header right at `from`, or two of one stream
// in a row further on.
std::optional<FrameHeader> firstMpegHeader(FileHead& head, std::int64_t from, std::int64_t length)
{
    // Only offsets before `last` are tried as a first header; the check of the following one may
    // read beyond it.
    const std::int64_t last = std::min(length, from + FrameSearchReach);
    std::array<std::byte, mpeg::FrameHeaderSize> bytes{};
    for (std::int64_t offset = from; offset < last; ++offset) {
        // A later offset has even fewer bytes behind it, so a short read ends the search.
        if (head.readAt(offset, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
            return std::nullopt;
        const std::optional<FrameHeader> header = parseFrameHeader(bytes);
        if (!header)
            continue;
        const std::size_t size = header->frameSize();
        // Where the data begin, one header is enough, even one whose frame size is 0. Further on,
        // chance bytes can look like a header, so a second one has to confirm it.
        if (offset == from)
            return header;
        // Without a size there is no telling where the following header should lie.
        if (size == 0)
            continue;
        const std::int64_t next = offset + static_cast<std::int64_t>(size);
        // The last frame has no follower to confirm it; ending exactly at the end of the file does
        // instead. A header at 1000 with a frame of 417 bytes counts in a file of 1417.
        if (next == length)
            return header;
        // A frame that reaches past the end may be a chance match, so the search goes on rather
        // than giving up.
        if (head.readAt(next, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
            continue;
        const std::optional<FrameHeader> following = parseFrameHeader(bytes);
        if (following && following->sameStreamAs(*header))
            return header;
    }
    return std::nullopt;
}

// The order of the tests matters: pictures are told before the frame search, which would otherwise
// read on through their compressed data and might find two matching headers there by chance.
FileContent plainContent(FileHead& head, std::int64_t from, std::int64_t length)
{
    using Kind = FileContent::Kind;
    const std::int64_t behind = behindId3v2Tags(head, from, length);
    if (behind < 0)
        return holding(Kind::ReadError);
    const bool tagged = behind > from;
    if (behind >= length)
        return holding(tagged ? Kind::Id3v2TagOnly : Kind::Empty);

    // `behind` is less than `length` here, so the sample has room for at least one byte.
    std::vector<std::byte> sample(static_cast<std::size_t>(std::min<std::int64_t>(length - behind, TextSampleSize)));
    const std::int64_t count = head.readAt(behind, sample.data(), sample.size());
    if (count < 0)
        return holding(Kind::ReadError);
    // Zeros left over from a short read would make a text look binary.
    sample.resize(static_cast<std::size_t>(count));
    if (startsWith(sample, JpegMagic))
        return holding(Kind::JpegPicture);
    if (startsWith(sample, PngMagic))
        return holding(Kind::PngPicture);
    if (std::optional<FrameHeader> header = firstMpegHeader(head, behind, length))
        return holding(Kind::MpegAudio, header);
    // Padding behind a tag is no text.
    const bool blank = std::all_of(sample.begin(), sample.end(), [](std::byte b) { return b == std::byte{0}; });
    // A sample without bytes counts as blank too, and so is never called text.
    if (!blank && looksLikeText(sample))
        return holding(Kind::Text);
    return holding(tagged ? Kind::Id3v2TagOnly : Kind::Unknown);
}

}  // namespace

FileContent describeContent(FileHead& head, std::int64_t length)
{
    using Kind = FileContent::Kind;
    if (length <= 0)
        return holding(Kind::Empty);
    const DataStart data = locateDataStart(head, length);
    switch (data.kind) {
    case DataStart::Kind::ReadError:
        return holding(Kind::ReadError);
    case DataStart::Kind::NotMpeg:
        // A wave file without a known format tag is told as Unknown, like one with a compressed
        // stream.
        return holding(data.formatTag && isPcmFormat(*data.formatTag) ? Kind::PcmWave : Kind::Unknown);
    case DataStart::Kind::Plain:
    case DataStart::Kind::Wrapped:
        break;
    }
    // Offsets count from the start of the file, also for a payload in a wave file, so `length`
    // stays that of the whole file.
    return plainContent(head, data.offset, length);
}

}  // namespace kelbrin
