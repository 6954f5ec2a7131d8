// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/mpegstream.h"

#include <optional>
#include <span>

namespace kelbrin {

class File;

// Finishes a wrapped output of Cut or Join once its stream is written: a
// copied Xing or Info header is rewritten to state this output's frames,
// bytes, seek table and gaps, and the wave header is made from the file. The
// standard stream keeps the fixed header; any other stream gets one that
// tells its own rate, channels and samples. False when the file could not be
// read or written.
// `audioFrames`, when known, spares the walk over a stream without a header frame.
bool finishStreamOutput(File& output, bool standard, GapsChange gaps, std::span<std::byte> buffer,
                        std::optional<std::int64_t> audioFrames = std::nullopt);

// Finishes a plain MP3 output of Cut or Join: its Xing or Info header, if
// its stream starts with one at `start` (behind a tag), is rewritten for its
// frames and the given gaps.
bool finishMp3Output(File& output, std::int64_t start, GapsChange gaps, std::span<std::byte> buffer, RateMarker marker,
                     const FrameTally* tally = nullptr);

// The encoder delay and padding that a stream's first frame states; zero
// without a LAME header.
struct StreamGaps {
    int delay = 0;
    int padding = 0;
};
StreamGaps gapsOf(File& file, std::int64_t start, std::int64_t end);

}  // namespace kelbrin
