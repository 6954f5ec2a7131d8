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
// front carries those bytes, or the first lead-in frame is rewritten to
// hold them. More silent frames before it, or a longer or shorter lead-in,
// keep the cut's frame at its place in mpg123's cycle (below); so
// the delay field only ever has to cover a few frames and the part of a
// frame before the cut (at most 4078 samples of 4095), however far the
// reservoir reaches back.
std::optional<GaplessCutPlan> planGaplessCut(File& file, const MpegStream& stream, std::int64_t milliseconds,
                                             std::span<std::byte> buffer);

namespace layer3 {
inline constexpr std::int64_t GranuleSamples = 576;
// The samples of a granule that the synthesis filter bank makes partly from
// the granule before: its window spans 16 rounds of 32 samples.
inline constexpr std::int64_t SynthesisHistory = 15 * 32;
// mpg123 rounds a granule's samples by how many granules it decoded before
// (its synthesis window turns through them): a part decodes like the whole
// only where the cut's frame keeps its place in that turn, which comes round
// every four granules of a mono stream and every two of a stereo one (as
// measured with mpg123 1.31). Of the frames before the first one it plays,
// mpg123 decodes only the last few and skips the rest, so a part's place is
// set by how many frames it holds before the cut's frame, up to that few.
// In MPEG-2 and 2.5 mono, with one granule a frame, two of the four places
// need fewer frames there than a silent carrier and two frames of lead-in
// make: one is reached by rewriting the first lead-in frame to hold its own
// audio data, the other only where one granule of lead-in is enough (the
// cut in the last 96 samples of its frame). Other decoders do not care.
inline constexpr std::int64_t MonoDecoderCycleGranules = 4;
inline constexpr std::int64_t StereoDecoderCycleGranules = 2;
// Frames that mpg123 decodes, without playing them, before the first frame
// it plays (its "preframes").
inline constexpr std::int64_t DecoderPreFrames = 4;
}  // namespace layer3

// The granules in one turn of that cycle for the stream of `header`.
std::int64_t decoderCycleGranules(const FrameHeader& header);

// The frames in one turn of that cycle, at least one.
std::int64_t decoderCycleFrames(const FrameHeader& header);

// The header frame a gapless output of `stream` starts with: the stream's
// own where it states delay and padding, else a new one. `model` is a frame
// of the stream.
std::vector<std::byte> gaplessHeaderFrame(File& file, const MpegStream& stream, std::span<const std::byte> model);

}  // namespace kelbrin
