// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/riff/waveheader.h"

#include "formats/id3v1/id3v1.h"
#include "files/file.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelbrin {

namespace {

constexpr WaveHeader makeTemplate()
{
    constexpr unsigned char bytes[wave::HeaderSize] = {
        'R', 'I', 'F', 'F', 0x00, 0x00, 0x00, 0x00,  // RIFF size, set on finalising
        'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 0x20, 0x00, 0x00, 0x00,  // format chunk of 32 bytes
        0x55, 0x00,              // wFormatTag: MPEG Layer 3
        0x02, 0x00,              // nChannels
        0x44, 0xAC, 0x00, 0x00,  // nSamplesPerSec: 44100
        0x80, 0x3E, 0x00, 0x00,  // nAvgBytesPerSec: 16000
        0x01, 0x00,              // nBlockAlign
        0x00, 0x00,              // wBitsPerSample
        0x0C, 0x00,              // cbSize: 12 bytes of MPEG Layer 3 fields follow
        0x01, 0x00,              // wID: MPEG
        0x02, 0x00, 0x00, 0x00,  // fdwFlags: padding off
        0xA1, 0x01,              // nBlockSize: 417, one unpadded frame
        0x01, 0x00,              // nFramesPerBlock
        0x71, 0x05,              // nCodecDelay: 1393
        0x00, 0x00,              // the rest of the 32-byte format chunk
        'f', 'a', 'c', 't', 0x04, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00,  // sample count, set on finalising
        'd', 'a', 't', 'a', 0x00, 0x00, 0x00, 0x00,  // data size, set on finalising
    };
    WaveHeader header{};
    for (std::size_t i = 0; i < header.size(); ++i)
        header[i] = std::byte{bytes[i]};
    return header;
}

void storeLittleEndian(WaveHeader& header, std::size_t offset, std::uint32_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        header[offset + i] = std::byte{static_cast<unsigned char>(value >> (8 * i))};
}

void storeLittleEndian32(WaveHeader& header, std::size_t offset, std::uint32_t value)
{
    storeLittleEndian(header, offset, value, 4);
}

constexpr std::size_t Field16 = 2;

// A 128-bit unsigned number, enough for a 32-bit count times a 53-bit significand.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

Wide multiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t mask = 0xFFFFFFFFu;
    const std::uint64_t aLow = a & mask, aHigh = a >> 32;
    const std::uint64_t bLow = b & mask, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & mask) + (highLow & mask);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & mask)};
}

int bitWidth(const Wide& value)
{
    return value.high != 0 ? 64 + std::bit_width(value.high) : std::bit_width(value.low);
}

// The bits of `value` from bit `shift` upwards (shift below 64).
std::uint64_t shiftRight(const Wide& value, int shift)
{
    if (shift == 0)
        return value.low;
    return (value.low >> shift) | (value.high << (64 - shift));
}

}  // namespace

const WaveHeader WaveHeaderTemplate = makeTemplate();

const std::array<std::byte, StandardFrameStartSize> StandardFrameStart = {
    std::byte{0xFF}, std::byte{0xFB}, std::byte{0x90},
    std::byte{0x44}, std::byte{0x00}, std::byte{0x00}};

// The count is defined as the product rounded to a 64-bit significand (the
// precision of an x87 long double) and then truncated. Computed here in
// integers, so that every compiler gives the same bits.
std::uint32_t sampleCountFor(std::uint32_t dataSize)
{
    if (dataSize < wave::SampleCountDelayBytes)
        return 0;
    const std::uint64_t count = dataSize - wave::SampleCountDelayBytes;

    constexpr int DoubleSignificandBits = 53;
    constexpr int ExtendedSignificandBits = 64;
    int exponent = 0;
    const double fraction = std::frexp(wave::SamplesPerByte, &exponent);
    const auto significand =
        static_cast<std::uint64_t>(std::ldexp(fraction, DoubleSignificandBits));
    // SamplesPerByte == significand * 2^-scale
    int scale = DoubleSignificandBits - exponent;

    const Wide exact = multiply(count, significand);
    std::uint64_t rounded = exact.low;
    int excess = bitWidth(exact) - ExtendedSignificandBits;
    if (excess > 0) {
        rounded = shiftRight(exact, excess);
        const std::uint64_t dropped = exact.low & ((std::uint64_t{1} << excess) - 1);
        const std::uint64_t half = std::uint64_t{1} << (excess - 1);
        if (dropped > half || (dropped == half && (rounded & 1) != 0)) {
            ++rounded;
            if (rounded == 0) {  // the carry left the 64 bits: one bit more to drop
                rounded = std::uint64_t{1} << 63;
                ++excess;
            }
        }
        scale -= excess;
    }
    const std::uint64_t product = scale >= 0 ? rounded >> scale : rounded << -scale;
    return static_cast<std::uint32_t>(product);
}

std::int64_t riffSizeFor(std::int64_t fileLength, std::int64_t tagSize)
{
    return fileLength - wave::RiffPreambleSize - tagSize;
}

bool fitsWaveHeader(std::int64_t fileLength, std::int64_t tagSize)
{
    return riffSizeFor(fileLength, tagSize) <= wave::MaxFieldValue;
}

WaveHeader finalisedWaveHeader(std::int64_t fileLength, std::int64_t tagSize, std::int64_t bytesBeforeFrames)
{
    WaveHeader header = WaveHeaderTemplate;
    const auto riffSize = static_cast<std::uint32_t>(riffSizeFor(fileLength, tagSize));
    const std::uint32_t dataSize = riffSize - static_cast<std::uint32_t>(wave::RiffToDataSize);
    const auto audioSize = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(std::int64_t{dataSize} - bytesBeforeFrames, 0, std::int64_t{dataSize}));
    storeLittleEndian32(header, wave::RiffSizeOffset, riffSize);
    storeLittleEndian32(header, wave::DataSizeOffset, dataSize);
    storeLittleEndian32(header, wave::SampleCountOffset, sampleCountFor(audioSize));
    return header;
}

WaveHeader finalisedWaveHeader(std::int64_t fileLength, std::int64_t tagSize, const WaveFormat& format)
{
    WaveHeader header = finalisedWaveHeader(fileLength, tagSize);
    // Bytes a second over the frames, so that their size over the rate is their length.
    std::int64_t averageBytes = 0;
    if (format.samples > 0)
        averageBytes = (format.frameBytes * format.sampleRate + format.samples / 2) / format.samples;
    storeLittleEndian(header, wave::ChannelsOffset, static_cast<std::uint32_t>(format.channels), Field16);
    storeLittleEndian32(header, wave::SampleRateOffset, static_cast<std::uint32_t>(format.sampleRate));
    storeLittleEndian32(header, wave::AverageBytesOffset,
                        static_cast<std::uint32_t>(std::min<std::int64_t>(averageBytes, wave::MaxFieldValue)));
    storeLittleEndian(header, wave::BlockSizeOffset, static_cast<std::uint32_t>(format.frameSize), Field16);
    storeLittleEndian32(header, wave::SampleCountOffset,
                        static_cast<std::uint32_t>(std::min<std::int64_t>(format.samples, wave::MaxFieldValue)));
    return header;
}

bool UpdateWaveHeader(File& file, const WaveFormat* format)
{
    const std::int64_t length = file.size();
    if (length < static_cast<std::int64_t>(wave::HeaderSize))
        return false;
    std::int64_t tagSize = trailingTagSize(file, length);
    if (tagSize < 0)
        return false;
    // A tag can only follow the header, never overlap it.
    if (length - tagSize < static_cast<std::int64_t>(wave::HeaderSize))
        tagSize = 0;
    if (!fitsWaveHeader(length, tagSize))
        return false;
    const WaveHeader header = format ? finalisedWaveHeader(length, tagSize, *format) : finalisedWaveHeader(length, tagSize);
    return file.seek(0) && file.write(header.data(), header.size());
}

}  // namespace kelbrin
