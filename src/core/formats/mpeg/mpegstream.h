// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"
#include "formats/mpeg/vbrheader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelbrin {

class FrameTally;

class File;

// A Layer III stream as a player sees it: its frames, and the samples a
// gapless player plays of them.
struct MpegStream {
    FrameHeader first;               // the first frame's header
    std::optional<VbrHeader> vbr;    // a Xing, Info or VBRI header in the first frame
    std::int64_t start = 0;          // the first frame
    std::int64_t audioStart = 0;     // the first audio frame: behind a header's frame
    std::int64_t end = 0;            // the end of the last whole frame
    std::int64_t audioFrames = 0;
    // Every frame is one of the standard stream's (MPEG-1 Layer III, 128
    // kbit/s, 44.1 kHz, two channels, no CRC), the first one unpadded and no
    // variable-rate header: the stream runs at 16 bytes a millisecond.
    bool standard = false;
    // Where every `SeekStride`-th audio frame begins, when the frames were
    // walked: a cut then walks from the nearest one, not from the start.
    static constexpr std::int64_t SeekStride = 1024;
    std::vector<std::int64_t> seekPoints;

    int delay() const { return vbr ? vbr->delay : 0; }
    int padding() const { return vbr ? vbr->padding : 0; }
    bool hasInfoHeader() const { return vbr && vbr->kind != VbrHeader::Kind::Vbri; }
    // Whether the first frame holds the delay and padding that a gapless
    // decoder honours.
    bool statesGaps() const;
    // Decoder output before the first sample played: the encoder's delay
    // and the decoder's own, where the stream states its gaps.
    std::int64_t skippedSamples() const;
    // What a gapless player plays: every decoded sample, less the encoder's
    // delay and padding where a LAME header states them.
    std::int64_t playingSamples() const;
    std::int64_t playingMilliseconds() const;
};

struct StreamProbe {
    enum class Kind { Layer3, NotLayer3, ReadError };
    Kind kind = Kind::NotLayer3;
    MpegStream stream;
    std::string found;   // what stands at the start when it is no Layer III stream
};

// The stream whose first frame is at `start`, up to `end` (the file's end
// less a trailing tag). It is a Layer III stream when a second frame follows
// the first (or the first fills the data). Its frames are counted from a
// Xing or Info header whose byte count matches the data, else by walking them.
StreamProbe probeStream(File& file, std::int64_t start, std::int64_t end);

// The offsets of all audio frames of `stream` (behind its header's frame).
// Empty when the file cannot be read.
std::vector<std::int64_t> audioFrameOffsets(File& file, const MpegStream& stream, std::span<std::byte> buffer);

// The first audio frame's offset at or after frame `index` of `stream`'s
// audio frames (behind its header's frame); -1 when the file cannot be read,
// the end of the stream when it has fewer frames.
std::int64_t audioFrameOffset(File& file, const MpegStream& stream, std::int64_t index, std::span<std::byte> buffer);

// An audio frame as it stands in the file.
struct StreamFrame {
    std::int64_t offset = 0;
    FrameHeader header;
    std::vector<std::byte> bytes;
};

// Audio frames `first` to `first + count` of `stream` (fewer where it ends
// first), with the offset behind the last of them; nullopt when the file
// cannot be read.
struct FrameRun {
    std::vector<StreamFrame> frames;
    std::int64_t end = 0;
};
std::optional<FrameRun> audioFrameRun(File& file, const MpegStream& stream, std::int64_t first, std::int64_t count,
                                      std::span<std::byte> buffer);

// The whole first frame of the stream at `start`, when a Layer III frame
// begins there.
std::vector<std::byte> firstFrameBytes(File& file, std::int64_t start, std::int64_t end);

// Encoder delay and padding for an output's header: nullopt keeps what the
// copied header says.
struct GapsChange {
    std::optional<int> delay;
    std::optional<int> padding;
};

// Whether an "Info" header becomes "Xing" when the frames turn out to have
// more than one bit rate. A byte-exact part of a standard stream keeps its
// marker, so that it loads as the kind of stream it was cut from.
enum class RateMarker { FollowsFrames, Kept };

// Walks the stream that begins at `start` in `file` (open for writing) and,
// when its first frame carries a Xing or Info header, rewrites that header
// for what the walk found and the given gaps. Without such a header the walk
// is left out unless `measureAlways`. A `tally` of the frames as they were
// written spares the walk where it followed them all. The stream as walked (no frames when no
// frame begins at `start`), or nullopt when the file could not be read or written.
std::optional<MpegStream> rewriteInfoHeader(File& file, std::int64_t start, std::int64_t end, GapsChange gaps,
                                            std::span<std::byte> buffer, bool measureAlways,
                                            RateMarker marker = RateMarker::FollowsFrames,
                                            const FrameTally* tally = nullptr);

}  // namespace kelbrin
