// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelbrin {

class File;

// The 72-byte RIFF/WAVE header in front of every wrapped MP3 stream.
namespace wave {
inline constexpr std::size_t HeaderSize = 72;
inline constexpr std::size_t RiffSizeOffset = 4;
inline constexpr std::size_t ChannelsOffset = 22;
inline constexpr std::size_t SampleRateOffset = 24;
inline constexpr std::size_t AverageBytesOffset = 28;
inline constexpr std::size_t BlockSizeOffset = 44;
inline constexpr std::size_t SampleCountOffset = 60;
inline constexpr std::size_t DataSizeOffset = 68;
// Bytes of the header that the RIFF size leaves out: the "RIFF" identifier and the size itself.
inline constexpr std::int64_t RiffPreambleSize = 8;
// RIFF size minus data size: everything from "WAVE" to the data chunk's size field.
inline constexpr std::int64_t RiffToDataSize = 64;
inline constexpr std::uint16_t MpegLayer3FormatTag = 0x0055;
// Largest value of the header's 32-bit size fields.
inline constexpr std::int64_t MaxFieldValue = 0xFFFFFFFF;

// The sample count follows from the data size through the stream's
// encoder delay and its samples per byte.
inline constexpr std::uint32_t SampleCountDelayBytes = 269;
inline constexpr double SamplesPerByte = 2.76285;
}  // namespace wave

using WaveHeader = std::array<std::byte, wave::HeaderSize>;

// Written first by every writer of a wrapped file; the sizes are zero until
// UpdateWaveHeader fills them in.
extern const WaveHeader WaveHeaderTemplate;

// The first six bytes of a standard stream: MPEG-1 Layer III, 128 kbit/s,
// 44.1 kHz, joint stereo, no CRC, main data beginning in the frame itself.
inline constexpr std::size_t StandardFrameStartSize = 6;
extern const std::array<std::byte, StandardFrameStartSize> StandardFrameStart;
// Standard streams are found by their first three bytes alone.
inline constexpr std::size_t StandardSyncSize = 3;

// The constant rate of a standard stream.
inline constexpr std::int64_t StandardBytesPerMillisecond = 16;

// Units of the times the editor reads and shows.
inline constexpr std::int64_t MillisecondsPerSecond = 1000;
inline constexpr std::int64_t SecondsPerMinute = 60;

// The header of a wrapped file of `fileLength` bytes, `tagSize` of which are a
// trailing tag outside the data chunk. The caller makes sure that the sizes fit.
// The sample count leaves out `bytesBeforeFrames` at the start of the data
// (ID3v2 tags in front of the stream), which hold no audio.
WaveHeader finalisedWaveHeader(std::int64_t fileLength, std::int64_t tagSize, std::int64_t bytesBeforeFrames = 0);

// What the header says of a stream other than the standard one, so that
// players show its real length: its own rate, channels, samples and the
// average byte rate those give.
struct WaveFormat {
    int sampleRate = 0;
    int channels = 0;
    std::int64_t samples = 0;      // what a player plays
    std::size_t frameSize = 0;     // one frame, as the MPEG fields name a block
    // The bytes of the frames, whose rate the header states; tags and junk
    // around them are no part of it.
    std::int64_t frameBytes = 0;
};

// As above, for a stream that is not the standard one.
WaveHeader finalisedWaveHeader(std::int64_t fileLength, std::int64_t tagSize, const WaveFormat& format);

// The fact chunk's sample count for a data chunk of `dataSize` bytes.
std::uint32_t sampleCountFor(std::uint32_t dataSize);

// The RIFF size that a wrapped file of this length would carry.
std::int64_t riffSizeFor(std::int64_t fileLength, std::int64_t tagSize);
bool fitsWaveHeader(std::int64_t fileLength, std::int64_t tagSize);

// Rewrites the header of a complete wrapped file from its length, leaving a
// trailing tag out of the sizes. Leaves the position at the end of the header.
// False when the file could not be read or written.
// With a `format`, the header describes that stream rather than the standard one.
bool UpdateWaveHeader(File& file, const WaveFormat* format = nullptr);

}  // namespace kelbrin
