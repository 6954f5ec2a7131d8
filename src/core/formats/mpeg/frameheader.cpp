// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/frameheader.h"

#include <array>

namespace kelbrin {

namespace {

// Decodes the four bytes that open an MPEG audio frame and derives from them the frame's size,
// layout and description. `parseFrameHeader` refuses reserved values before it looks anything up
// in the tables, and the methods of `FrameHeader` work from the fields it fills. A free-format
// header does parse, but with a bit rate of 0 and so a frame size of 0, which both
// `isWalkableLayer3` and `mpegFrameLength` turn down.
constexpr unsigned SyncByte = 0xFF;
constexpr unsigned SyncMaskSecondByte = 0xE0;
constexpr unsigned VersionShift = 3, VersionMask = 3;
constexpr unsigned LayerShift = 1, LayerMask = 3;
constexpr unsigned NoCrcBit = 0x01;
constexpr unsigned BitrateShift = 4;
constexpr unsigned SampleRateShift = 2, SampleRateMask = 3;
constexpr unsigned PaddingBit = 0x02;
constexpr unsigned ChannelModeShift = 6;

constexpr unsigned VersionMpeg25 = 0, VersionReserved = 1, VersionMpeg2 = 2;
constexpr unsigned LayerReserved = 0;
constexpr unsigned BadBitrateIndex = 15;
constexpr unsigned ReservedSampleRate = 3;
constexpr int MonoMode = 3;

// Kbit/s by bit rate index; index 0 is free format.
constexpr std::array<std::array<int, 15>, 3> Mpeg1Bitrates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer 3
}};
constexpr std::array<std::array<int, 15>, 2> Mpeg2Bitrates = {{
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // layers 2 and 3
}};
constexpr std::array<int, 3> Mpeg1SampleRates = {44100, 48000, 32000};

constexpr int BitsPerByte = 8;
constexpr int BitsPerKilobit = 1000;
constexpr int Layer1SlotSize = 4;
constexpr int Layer1SamplesPerFrame = 384;
constexpr int LongSamplesPerFrame = 1152;
constexpr int HalfSamplesPerFrame = 576;

// Layer III side information by version and channel count.
constexpr std::size_t Mpeg1MonoSideInfo = 17, Mpeg1StereoSideInfo = 32;
constexpr std::size_t Mpeg2MonoSideInfo = 9, Mpeg2StereoSideInfo = 17;

const char* versionText(MpegVersion version)
{
    switch (version) {
    case MpegVersion::Mpeg1: return "MPEG 1";
    case MpegVersion::Mpeg2: return "MPEG 2";
    case MpegVersion::Mpeg25: return "MPEG 2.5";
    }
    return "MPEG";
}

// 44100 as "44.1", 8000 as "8".
std::string kilohertzText(int sampleRate)
{
    std::string text = std::to_string(sampleRate / 1000);
    int rest = sampleRate % 1000;
    if (rest != 0) {
        // Adding 1000 keeps leading zeros: 11025 leaves 25, then "1025", then "025", and the text
        // is "11.025 kHz".
        std::string fraction = std::to_string(1000 + rest).substr(1);
        while (!fraction.empty() && fraction.back() == '0')
            fraction.pop_back();
        text += "." + fraction;
    }
    return text + " kHz";
}

}  // namespace

// The three other modes all carry two channels, joint stereo and dual channel among them.
int FrameHeader::channels() const { return channelMode == MonoMode ? 1 : 2; }

int FrameHeader::samplesPerFrame() const
{
    if (layer == 1)
        return Layer1SamplesPerFrame;
    // Layer III frames of MPEG 2 and 2.5 hold half the samples; layer II keeps 1152 in every
    // version.
    if (layer == 3 && version != MpegVersion::Mpeg1)
        return HalfSamplesPerFrame;
    return LongSamplesPerFrame;
}

std::size_t FrameHeader::frameSize() const
{
    // Besides free format this catches a default-constructed header, whose sample rate of 0 would
    // be a divisor below.
    if (bitrateKbps == 0 || sampleRate == 0)
        return 0;
    const long bitsPerSecond = static_cast<long>(bitrateKbps) * BitsPerKilobit;
    if (layer == 1)
        return static_cast<std::size_t>((12 * bitsPerSecond / sampleRate + (padded ? 1 : 0)) * Layer1SlotSize);
    // Bytes per frame: samples per frame / 8 bits, times the rate per sample.
    const long perFrame = samplesPerFrame() / BitsPerByte * bitsPerSecond / sampleRate;
    // 128 kbit/s at 44100 Hz in MPEG 1 layer III: 144 * 128000 / 44100 rounds down to 417, or 418
    // with padding.
    return static_cast<std::size_t>(perFrame + (padded ? 1 : 0));
}

// The layer is not looked at, so the result holds for Layer III alone. MPEG 1 stereo with a CRC
// gives 4 + 2 + 32 = 38, MPEG 2 mono without one 4 + 9 = 13.
std::size_t FrameHeader::sideInfoEnd() const
{
    const bool mono = channels() == 1;
    const std::size_t sideInfo = version == MpegVersion::Mpeg1 ? (mono ? Mpeg1MonoSideInfo : Mpeg1StereoSideInfo)
                                                               : (mono ? Mpeg2MonoSideInfo : Mpeg2StereoSideInfo);
    return mpeg::FrameHeaderSize + (hasCrc ? mpeg::CrcSize : 0) + sideInfo;
}

std::string FrameHeader::describe() const
{
    const std::string rate = bitrateKbps == 0 ? std::string("free format") : std::to_string(bitrateKbps) + " kbit/s";
    return std::string(versionText(version)) + " layer " + std::to_string(layer) + ", " + rate + ", "
        + kilohertzText(sampleRate);
}

std::string FrameHeader::formatText() const
{
    return std::string(versionText(version)) + " layer " + std::to_string(layer) + ", " + kilohertzText(sampleRate)
        + (channels() == 1 ? ", mono" : ", stereo");
}

// Bit rate, padding and CRC may change from frame to frame. Channels are compared by count, not by
// mode, so stereo and joint stereo frames can mix.
bool FrameHeader::sameStreamAs(const FrameHeader& other) const
{
    return version == other.version && layer == other.layer && sampleRate == other.sampleRate
        && channels() == other.channels();
}

// Example: FF FB 90 64 has version bits 3 (MPEG 1), layer bits 1 (layer III) and no CRC; bit rate
// index 9 means 128 kbit/s, rate index 0 means 44100 Hz, and channel mode 1 means two channels.
std::optional<FrameHeader> parseFrameHeader(std::span<const std::byte> bytes)
{
    if (bytes.size() < mpeg::FrameHeaderSize)
        return std::nullopt;
    const auto b = [&bytes](std::size_t i) { return std::to_integer<unsigned>(bytes[i]); };
    if (b(0) != SyncByte || (b(1) & SyncMaskSecondByte) != SyncMaskSecondByte)
        return std::nullopt;
    const unsigned versionBits = (b(1) >> VersionShift) & VersionMask;
    const unsigned layerBits = (b(1) >> LayerShift) & LayerMask;
    const unsigned bitrateIndex = b(2) >> BitrateShift;
    const unsigned sampleRateIndex = (b(2) >> SampleRateShift) & SampleRateMask;
    // The lookups below depend on this test: the bit rate rows have 15 entries and the sample
    // rates 3, so index 15 or 3 would read past their ends, and layer bits of 0 would give layer
    // 4.
    if (versionBits == VersionReserved || layerBits == LayerReserved || bitrateIndex == BadBitrateIndex
        || sampleRateIndex == ReservedSampleRate)
        return std::nullopt;

    FrameHeader header;
    header.version = versionBits == VersionMpeg25 ? MpegVersion::Mpeg25
        : versionBits == VersionMpeg2            ? MpegVersion::Mpeg2
                                                 : MpegVersion::Mpeg1;
    // The bits count backwards: 3 is layer I, 2 is layer II, 1 is layer III.
    header.layer = 4 - static_cast<int>(layerBits);
    // The bit is inverted: when set, the frame has no CRC.
    header.hasCrc = (b(1) & NoCrcBit) == 0;
    if (header.version == MpegVersion::Mpeg1)
        header.bitrateKbps = Mpeg1Bitrates[static_cast<std::size_t>(header.layer - 1)][bitrateIndex];
    else
        header.bitrateKbps = Mpeg2Bitrates[header.layer == 1 ? 0 : 1][bitrateIndex];
    // The lower versions use the same three rates halved or quartered: 44100 becomes 22050 in MPEG
    // 2 and 11025 in MPEG 2.5.
    const int divisor = header.version == MpegVersion::Mpeg1 ? 1 : header.version == MpegVersion::Mpeg2 ? 2 : 4;
    header.sampleRate = Mpeg1SampleRates[sampleRateIndex] / divisor;
    header.padded = (b(2) & PaddingBit) != 0;
    header.channelMode = static_cast<int>(b(3) >> ChannelModeShift);
    return header;
}

bool isWalkableLayer3(const FrameHeader& header)
{
    // A size of 0 would leave a walk standing at the same offset.
    return header.layer == 3 && header.frameSize() > 0;
}

std::size_t mpegFrameLength(std::span<const std::byte> bytes)
{
    // Telling audio from other bytes wants the stricter test: a reserved
    // emphasis or a free bit rate is more likely chance than a frame.
    constexpr unsigned EmphasisMask = 3, ReservedEmphasis = 2;
    const auto header = parseFrameHeader(bytes);
    // Reading byte 3 is within range because a parsed header implies at least four bytes.
    if (!header || header->bitrateKbps == 0 || (std::to_integer<unsigned>(bytes[3]) & EmphasisMask) == ReservedEmphasis)
        return 0;
    return header->frameSize();
}

}  // namespace kelbrin
