// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "id3v2builder.h"

#include <algorithm>

namespace kelbrin::test {

namespace {

// Builds ID3v2 tags as byte vectors and can make single size fields of a finished tag say
// something else. The small helpers give frame data, frameBytes puts a header before it, and
// id3v2TagOf joins the frames, then unsynchronises, then pads. It writes the tag header from the
// final body, since the size in it must count what those steps added. setDeclaredSize and
// setFrameSize later overwrite four bytes in place and move nothing.
void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Highest byte first. The sync-safe form keeps seven bits a byte, so no byte reaches 0x80: 300
// gives 00 00 02 2C, where the plain form gives 00 00 01 2C.
Bytes sizeBytes(std::size_t size, bool syncSafe)
{
    const unsigned shift = syncSafe ? 7 : 8;
    const unsigned mask = syncSafe ? 0x7F : 0xFF;
    Bytes bytes(4);
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = std::byte(static_cast<unsigned char>((size >> (shift * (3 - i))) & mask));
    return bytes;
}

Bytes unsynchronised(const Bytes& bytes)
{
    Bytes out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out.push_back(bytes[i]);
        const bool last = i + 1 == bytes.size();
        // FF E0 becomes FF 00 E0, and FF 00 becomes FF 00 00, so a reader that drops one zero
        // behind each FF gets the old bytes back. An FF at the very end gets its zero too, as
        // padding or a stream may follow.
        if (bytes[i] == std::byte{0xFF} && (last || bytes[i + 1] == std::byte{0} || (std::to_integer<unsigned>(bytes[i + 1]) & 0xE0) == 0xE0))
            out.push_back(std::byte{0});
    }
    return out;
}

}  // namespace

Bytes latin1Text(std::string_view text) { return concat({Bytes{std::byte{0}}, bytesOf(text)}); }

Bytes latin1Comment(std::string_view description, std::string_view text)
{
    return concat({Bytes{std::byte{0}}, bytesOf("eng"), bytesOf(description), Bytes{std::byte{0}}, bytesOf(text)});
}

Bytes pictureData(const Bytes& picture)
{
    constexpr std::byte FrontCover{3};
    // The first zero is the text encoding, the next ends the MIME type, and the one behind the
    // picture type ends an empty description.
    return concat({Bytes{std::byte{0}}, bytesOf("image/jpeg"), Bytes{std::byte{0}, FrontCover, std::byte{0}}, picture});
}

Bytes jpegBytes(std::size_t size)
{
    Bytes bytes(size);
    const unsigned char start[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = i < sizeof start ? std::byte{start[i]} : std::byte(static_cast<unsigned char>(i * 31 + i / 97));
    return bytes;
}

Bytes frameBytes(unsigned version, const Id3Frame& frame)
{
    return concat({bytesOf(frame.id), sizeBytes(frame.data.size(), version == 4), Bytes(2, std::byte{0}), frame.data});
}

Bytes id3v2TagOf(const Id3Tag& tag)
{
    constexpr unsigned char Unsynchronisation = 0x80, Extended = 0x40;
    Bytes body = tag.extendedHeader;
    for (const Id3Frame& frame : tag.frames)
        append(body, frameBytes(tag.version, frame));
    // Frame sizes were written before this step and so count the data without the inserted zeros;
    // the tag size counts them.
    if (tag.unsynchronised)
        body = unsynchronised(body);
    body.resize(body.size() + tag.padding, std::byte{0});
    const unsigned char flags = (tag.unsynchronised ? Unsynchronisation : 0) | (tag.extendedHeader.empty() ? 0 : Extended);
    Bytes header = bytesOf("ID3");
    append(header, Bytes{std::byte(static_cast<unsigned char>(tag.version)), std::byte{0}, std::byte{flags}});
    // Leaves out the ten header bytes, and is sync-safe for version 3 as well, unlike the frame
    // sizes.
    append(header, sizeBytes(body.size(), true));
    return concat({header, body});
}

void setDeclaredSize(Bytes& tag, std::size_t bodySize)
{
    constexpr std::size_t SizeOffset = 6;
    const Bytes size = sizeBytes(bodySize, true);
    std::copy(size.begin(), size.end(), tag.begin() + SizeOffset);
}

void setFrameSize(Bytes& tag, std::size_t offset, std::size_t dataSize)
{
    constexpr std::size_t VersionOffset = 3, FrameSizeOffset = 4;
    // The form follows the version byte in `tag` itself, so `tag` must begin with its header and
    // `offset` count from there to the frame's identifier.
    const Bytes size = sizeBytes(dataSize, tag.at(VersionOffset) == std::byte{4});
    std::copy(size.begin(), size.end(), tag.begin() + static_cast<std::ptrdiff_t>(offset + FrameSizeOffset));
}

}  // namespace kelbrin::test
