// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "testsupport.h"

#include <string>
#include <string_view>
#include <vector>

// ID3v2 tags built byte by byte, as other taggers write them, for the tests
// of Set Tag and of reading tags back.
namespace kelbrin::test {

struct Id3Frame {
    std::string id;
    Bytes data;   // behind the frame header
};

// A text frame's data in ISO-8859-1.
Bytes latin1Text(std::string_view text);
// A comment frame's data: language "eng", then `description` and `text`.
Bytes latin1Comment(std::string_view description, std::string_view text);
// An attached picture's data: image/jpeg, the front cover, `picture`.
Bytes pictureData(const Bytes& picture);
// Bytes that begin as a JPEG file does, `size` in all.
Bytes jpegBytes(std::size_t size);

struct Id3Tag {
    unsigned version = 3;           // 3 or 4
    std::vector<Id3Frame> frames;
    std::size_t padding = 0;
    Bytes extendedHeader{};         // whole, as stored; sets the header's flag
    bool unsynchronised = false;    // version 2.3: the whole tag
};

Bytes frameBytes(unsigned version, const Id3Frame& frame);
Bytes id3v2TagOf(const Id3Tag& tag);

// The tag's size field made to say `bodySize`, whatever its body holds.
void setDeclaredSize(Bytes& tag, std::size_t bodySize);
// The size field of the frame at `offset` of `tag` made to say `dataSize`.
void setFrameSize(Bytes& tag, std::size_t offset, std::size_t dataSize);

}  // namespace kelbrin::test
