// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/mp3frame.h"

#include "formats/riff/waveheader.h"

#include <algorithm>
#include <cstring>

namespace kelbrin {

namespace {

// Markers of a variable-rate first frame; "Info" marks a constant-rate one.
constexpr const char* VariableRateMarkers[] = {"Xing", "VBRI"};

}  // namespace

bool opensStandardStream(std::span<const std::byte> frame)
{
    using namespace mpeg;
    if (frame.size() < FrameHeaderSize)
        return false;
    if (!std::equal(frame.begin(), frame.begin() + StandardSyncSize, StandardFrameStart.begin()))
        return false;
    const unsigned channelMode = std::to_integer<unsigned>(frame[ModeByteOffset]) >> ChannelModeShift;
    if (channelMode == MonoChannelMode)
        return false;
    // A stream too short to hold a rate header holds none.
    if (frame.size() < FirstFrameCheckSize)
        return true;
    const std::byte* marker = frame.data() + RateMarkerOffset;
    return std::none_of(std::begin(VariableRateMarkers), std::end(VariableRateMarkers),
                        [marker](const char* variable) { return std::memcmp(marker, variable, RateMarkerSize) == 0; });
}

}  // namespace kelbrin
