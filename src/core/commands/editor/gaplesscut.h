// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/mpegstream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kelbrin {

class File;

// One part of a gapless cut: `head` (a header frame, and silent frames
// where the part needs them), then `count` bytes of the input from `from`,
// with the delay and padding that make a gapless decoder play exactly the
// part's samples.
struct GaplessPart {
    std::vector<std::byte> head;
    std::int64_t from = 0;
    std::int64_t count = 0;
    int delay = 0;
    int padding = 0;
};

struct GaplessCutPlan {
    bool outside = false;   // the position lies outside what is played
    GaplessPart parts[2];
};

// Plans the cut of `stream` (in `file`) at `milliseconds` on the timeline a
// gapless player plays, at the nearest sample. nullopt when the file cannot be read.
//
// Part 1 is the stream's frames up to the one that holds the cut, whose
// decoding needs nothing after it; its padding ends the sound at the cut.
// Part 2 starts two frames before the frame that holds the cut: a decoder
// overlaps each granule with the one before and keeps the last 512 samples
// of its filter bank, so the frame before the cut's frame must decode right,
// and that frame in turn needs the overlap of the frame before it (MPEG-2
// and 2.5 have one granule a frame). Those lead-in frames may take their
// audio data from frames before them (the bit reservoir): a silent frame in
// front carries those bytes. More silent frames before it, or a longer
// lead-in, keep the cut's frame at its place in mpg123's cycle (below); so
// the delay field only ever has to cover a few frames and the part of a
// frame before the cut (at most 4078 samples of 4095), however far the
// reservoir reaches back.
std::optional<GaplessCutPlan> planGaplessCut(File& file, const MpegStream& stream, std::int64_t milliseconds,
                                             std::span<std::byte> buffer);

namespace layer3 {
inline constexpr std::int64_t GranuleSamples = 576;
// mpg123 rounds a granule's samples by how many granules it decoded before
// (its synthesis window turns through them): a part decodes like the whole
// only where each frame keeps its place in that turn. Four granules make
// one in MPEG-1, where that holds exactly; MPEG-2 and 2.5 parts still differ
// from the whole by one step in a few samples after some cuts. Other
// decoders do not care.
inline constexpr std::int64_t DecoderCycleGranules = 4;
}  // namespace layer3

// The frames in one turn of that cycle: two in MPEG-1, four in MPEG-2 and 2.5.
std::int64_t decoderCycleFrames(const FrameHeader& header);

// The header frame a gapless output of `stream` starts with: the stream's
// own where it states delay and padding, else a new one. `model` is a frame
// of the stream.
std::vector<std::byte> gaplessHeaderFrame(File& file, const MpegStream& stream, std::span<const std::byte> model);

}  // namespace kelbrin
