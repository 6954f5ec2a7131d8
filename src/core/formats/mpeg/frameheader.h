// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelbrin {

// The four bytes that open every MPEG audio frame.
namespace mpeg {
inline constexpr std::size_t FrameHeaderSize = 4;
inline constexpr std::size_t CrcSize = 2;
// Layer III frames never exceed this (MPEG-1 at 320 kbit/s and 32 kHz, padded);
// a reader that holds this many bytes from a frame start holds the whole frame.
inline constexpr std::size_t MaxFrameSize = 1441;
// Samples a Layer III decoder holds back: the last ones of a frame come out
// with the next frame's, so a stream that ends where the audio goes on lacks them.
inline constexpr int DecoderDelay = 529;
}  // namespace mpeg

enum class MpegVersion { Mpeg1, Mpeg2, Mpeg25 };

struct FrameHeader {
    MpegVersion version = MpegVersion::Mpeg1;
    int layer = 3;
    bool hasCrc = false;
    int bitrateKbps = 0;          // 0: free format, whose frame size the header does not tell
    int sampleRate = 0;
    bool padded = false;
    int channelMode = 0;          // 3 is mono
    int channels() const;
    int samplesPerFrame() const;
    // The whole frame, header included; 0 for free format.
    std::size_t frameSize() const;
    // Behind the header (and its CRC): where a Layer III frame's side information ends.
    std::size_t sideInfoEnd() const;
    // "MPEG 2 layer 2, 160 kbit/s, 24 kHz", as a refusal names what it found.
    std::string describe() const;
    // "MPEG 1 layer 3, 44.1 kHz, stereo": what two streams must share to be joined.
    std::string formatText() const;
    // Whether frames of the two can follow each other in one stream.
    bool sameStreamAs(const FrameHeader& other) const;
};

// The header at the start of `bytes`, when they begin with one that a
// decoder would take (sync, and no reserved version, layer, rate or sample rate).
std::optional<FrameHeader> parseFrameHeader(std::span<const std::byte> bytes);

// A Layer III header of a known frame size: a frame the walk can step over.
bool isWalkableLayer3(const FrameHeader& header);

// The length in bytes of the frame whose header begins `bytes` (at least 4
// of them), padding included; 0 when they are no frame header: a reserved
// version, layer, sampling rate or emphasis, or a free or bad bit rate.
std::size_t mpegFrameLength(std::span<const std::byte> bytes);

}  // namespace kelbrin
