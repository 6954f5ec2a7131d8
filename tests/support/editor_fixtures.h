// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/riff/waveheader.h"
#include "testsupport.h"

#include <algorithm>
#include <string>

// Files as the editor meets them and writes them.
namespace kelbrin::test {

inline Bytes slice(const Bytes& bytes, std::size_t from, std::size_t count = std::string::npos)
{
    const std::size_t end = count == std::string::npos ? bytes.size() : std::min(bytes.size(), from + count);
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

// The finished wrapped file holding `data`, whose last 128 bytes may be a tag.
inline Bytes wrapped(const Bytes& data, bool endsInTag = false)
{
    const std::size_t length = WaveHeaderTemplate.size() + data.size();
    const WaveHeader header = finalisedWaveHeader(static_cast<std::int64_t>(length), endsInTag ? 128 : 0);
    return concat({Bytes(header.begin(), header.end()), data});
}

inline Bytes frameStart() { return Bytes(StandardFrameStart.begin(), StandardFrameStart.end()); }

}  // namespace kelbrin::test
