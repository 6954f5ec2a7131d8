// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/lamecrc.h"

#include "formats/mpeg/framecrc.h"
#include "formats/mpeg/vbrheader.h"
#include "decoded.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace kelbrin;

namespace {

// The CRC as its definition says, one bit at a time.
std::uint16_t bitByBit(const std::vector<std::byte>& bytes, std::uint16_t crc = 0)
{
    constexpr std::uint16_t ReflectedPolynomial = 0xA001;
    for (std::byte b : bytes) {
        crc ^= std::to_integer<std::uint16_t>(b);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ ReflectedPolynomial)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

std::vector<std::byte> randomBytes(std::size_t size, std::mt19937& random)
{
    std::vector<std::byte> bytes(size);
    for (std::byte& b : bytes)
        b = std::byte{static_cast<unsigned char>(random())};
    return bytes;
}

}  // namespace

TEST(LameCrc, IsCrc16WithThePolynomial8005Reflected)
{
    const std::string check = "123456789";
    EXPECT_EQ(lameCrc(std::as_bytes(std::span(check.data(), check.size()))), 0xBB3D);
}

// Every length around the block sizes of the fast path, from any running
// CRC and any alignment, and in pieces as a frame walk hands them over.
TEST(LameCrc, AgreesWithTheDefinitionAtEveryLengthAndAlignment)
{
    std::mt19937 random(2026);
    const std::vector<std::byte> data = randomBytes(5000, random);
    for (std::size_t size : {0, 1, 2, 15, 16, 17, 63, 64, 65, 127, 128, 129, 130, 191, 192, 255, 256, 417, 1044, 4096, 4999})
        for (std::size_t offset : {0, 1, 7}) {
            if (offset + size > data.size())
                continue;
            const std::vector<std::byte> bytes(data.begin() + offset, data.begin() + offset + size);
            const auto running = static_cast<std::uint16_t>(random());
            EXPECT_EQ(lameCrc(std::span(bytes)), bitByBit(bytes)) << size << " bytes at " << offset;
            EXPECT_EQ(lameCrc(std::span(bytes), running), bitByBit(bytes, running)) << size << " bytes at " << offset;
        }
    const std::span all(data);
    std::uint16_t pieces = 0;
    for (std::size_t at = 0, piece = 1; at < all.size(); at += piece, piece = piece * 3 % 701 + 1)
        pieces = lameCrc(all.subspan(at, std::min(piece, all.size() - at)), pieces);
    EXPECT_EQ(pieces, bitByBit(data));
}

#ifndef _WIN32
// Frames with a CRC: lame's own CRCs are the judge of ours, and a header
// frame whose marker changes keeps a CRC that holds.
TEST(FrameCrc, AgreesWithTheEncoderAndFollowsAChangedMarker)
{
    if (!test::haveSongTools())
        GTEST_SKIP() << "sox and lame are needed to make the song";
    test::TempFolder folder;
    for (const char* options : {"-p -b 128", "-p -m m -b 64", "-p -b 32 --resample 22.05"}) {
        SCOPED_TRACE(options);
        ASSERT_TRUE(test::makeSong(folder / "crc.mp3", 1.0, options));
        const test::Bytes song = folder.read("crc.mp3");
        const std::optional<FrameHeader> first = parseFrameHeader(song);
        ASSERT_TRUE(first && first->hasCrc);
        int frames = 0;
        for (std::size_t at = 0; at + 4 <= song.size();) {
            const std::span<const std::byte> frame(song.data() + at, song.size() - at);
            const std::optional<FrameHeader> header = parseFrameHeader(frame);
            if (!header || header->frameSize() == 0 || at + header->frameSize() > song.size())
                break;
            const auto stored = static_cast<std::uint16_t>(std::to_integer<unsigned>(frame[4]) << 8 | std::to_integer<unsigned>(frame[5]));
            EXPECT_EQ(frameCrc(frame, *header), stored) << "frame at " << at;
            at += header->frameSize();
            ++frames;
        }
        EXPECT_GT(frames, 10);

        // A header frame whose "Info" turns into "Xing".
        std::vector<std::byte> headerFrame(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(first->frameSize()));
        const std::optional<VbrHeader> vbr = readVbrHeader(headerFrame, *first);
        if (!vbr)
            continue;   // lame leaves the header out where the frame is too small for it
        EXPECT_EQ(vbr->kind, VbrHeader::Kind::Info);
        StreamTotals totals;
        totals.variableRate = true;
        rewriteVbrHeader(headerFrame, *vbr, totals);
        EXPECT_EQ(readVbrHeader(headerFrame, *first)->kind, VbrHeader::Kind::Xing);
        const auto stored = static_cast<std::uint16_t>(std::to_integer<unsigned>(headerFrame[4]) << 8
                                                       | std::to_integer<unsigned>(headerFrame[5]));
        EXPECT_EQ(frameCrc(headerFrame, *first), stored);
    }
}
#endif
