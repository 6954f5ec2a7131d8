// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/selfcontainedframe.h"

#include "formats/mpeg/reservoir.h"

#include <algorithm>

namespace kelbrin {

namespace {

// Side information fields before the first granule, and each granule's
// fields of one channel, in bits.
constexpr int Mpeg1BeginBits = 9;
constexpr int Mpeg2BeginBits = 8;
constexpr int Mpeg1MonoPrivateBits = 5;
constexpr int Mpeg1StereoPrivateBits = 3;
constexpr int Mpeg2MonoPrivateBits = 1;
constexpr int Mpeg2StereoPrivateBits = 2;
constexpr int ScaleFactorSelectBits = 4;   // MPEG-1, per channel
constexpr int AudioDataLengthBits = 12;    // part2_3_length
// The fields of a granule and channel behind its audio data length.
constexpr int Mpeg1GranuleRestBits = 59 - AudioDataLengthBits;
constexpr int Mpeg2GranuleRestBits = 63 - AudioDataLengthBits;
constexpr int Mpeg1Granules = 2;
constexpr int Mpeg2Granules = 1;
constexpr int BitsPerByte = 8;
// main_data_begin's bits in the side information's first two bytes.
constexpr unsigned Mpeg1BeginLowMask = 0x7F;

class BitReader {
public:
    explicit BitReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    void skip(int bits) { at_ += static_cast<std::size_t>(bits); }

    unsigned read(int bits)
    {
        unsigned value = 0;
        for (int i = 0; i < bits; ++i, ++at_) {
            const auto byte = std::to_integer<unsigned>(bytes_[at_ / BitsPerByte]);
            value = value << 1 | (byte >> (BitsPerByte - 1 - at_ % BitsPerByte) & 1U);
        }
        return value;
    }

private:
    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
};

std::size_t sideInfoStart(const FrameHeader& header)
{
    return mpeg::FrameHeaderSize + (header.hasCrc ? mpeg::CrcSize : 0);
}

}  // namespace

std::optional<std::size_t> audioDataBits(std::span<const std::byte> frame, const FrameHeader& header)
{
    if (frame.size() < header.sideInfoEnd())
        return std::nullopt;
    const bool mpeg1 = header.version == MpegVersion::Mpeg1;
    const bool mono = header.channels() == 1;
    BitReader bits(frame.subspan(sideInfoStart(header)));
    if (mpeg1)
        bits.skip(Mpeg1BeginBits + (mono ? Mpeg1MonoPrivateBits : Mpeg1StereoPrivateBits)
                  + ScaleFactorSelectBits * header.channels());
    else
        bits.skip(Mpeg2BeginBits + (mono ? Mpeg2MonoPrivateBits : Mpeg2StereoPrivateBits));
    std::size_t total = 0;
    for (int granule = 0; granule < (mpeg1 ? Mpeg1Granules : Mpeg2Granules); ++granule)
        for (int channel = 0; channel < header.channels(); ++channel) {
            total += bits.read(AudioDataLengthBits);
            bits.skip(mpeg1 ? Mpeg1GranuleRestBits : Mpeg2GranuleRestBits);
        }
    return total;
}

std::vector<std::byte> selfContainedFrame(std::span<const std::byte> frame, const FrameHeader& header,
                                          std::span<const std::byte> carried)
{
    const std::optional<std::size_t> dataBits = audioDataBits(frame, header);
    const auto begin = static_cast<std::size_t>(mainDataBegin(frame, header));
    const std::size_t body = std::min(mainDataSize(header), frame.size() - std::min(frame.size(), header.sideInfoEnd()));
    if (!dataBits || begin > carried.size() || header.frameSize() > frame.size())
        return {};
    // The main data from where the frame's audio data begin to its end.
    std::vector<std::byte> data(carried.end() - static_cast<std::ptrdiff_t>(begin), carried.end());
    data.insert(data.end(), frame.begin() + static_cast<std::ptrdiff_t>(header.sideInfoEnd()),
                frame.begin() + static_cast<std::ptrdiff_t>(header.sideInfoEnd() + body));
    const std::size_t own = (*dataBits + BitsPerByte - 1) / BitsPerByte;
    if (own > data.size())
        return {};

    FrameHeader plain = header;
    plain.hasCrc = false;
    const std::size_t sideInfoSize = header.sideInfoEnd() - sideInfoStart(header);
    const unsigned index = bitrateIndexHolding(frame, plain.sideInfoEnd() + data.size());
    if (index == 0)
        return {};
    std::vector<std::byte> rewritten = headerWithBitrate(frame, index);
    const std::optional<FrameHeader> rewrittenHeader = parseFrameHeader(rewritten);
    if (!rewrittenHeader)
        return {};
    const auto sideInfo = frame.subspan(sideInfoStart(header), sideInfoSize);
    rewritten.insert(rewritten.end(), sideInfo.begin(), sideInfo.end());
    // Its audio data begin right behind its side information.
    rewritten[mpeg::FrameHeaderSize] = std::byte{0};
    if (header.version == MpegVersion::Mpeg1)
        rewritten[mpeg::FrameHeaderSize + 1] &= std::byte{Mpeg1BeginLowMask};
    rewritten.insert(rewritten.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(own));
    // Room the bit rate leaves over lies between the frame's own audio data
    // and what the frames behind it take, where decoders read nothing.
    rewritten.resize(rewrittenHeader->frameSize() - (data.size() - own), std::byte{0});
    rewritten.insert(rewritten.end(), data.begin() + static_cast<std::ptrdiff_t>(own), data.end());
    return rewritten;
}

}  // namespace kelbrin
