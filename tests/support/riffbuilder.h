// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "testsupport.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

// Wave files put together chunk by chunk, as other programs and damaged
// disks leave them.
namespace kelbrin::test {

Bytes le32(std::uint32_t value);

// A chunk as a wave file holds it: identifier, size, payload, and the pad
// byte behind a payload of odd size.
Bytes chunk(std::string_view id, const Bytes& payload);
// A chunk whose size field says `declaredSize`, whatever its payload holds;
// no pad byte.
Bytes chunk(std::string_view id, const Bytes& payload, std::uint32_t declaredSize);

// The format chunk of the program's own header, with another format tag if asked.
inline constexpr std::uint16_t MpegLayer3 = 0x0055;
inline constexpr std::uint16_t Pcm = 0x0001;
Bytes formatChunk(std::uint16_t formatTag = MpegLayer3);

// "RIFF", the size of what follows, "WAVE" and the chunks.
Bytes riff(std::initializer_list<Bytes> chunks);

}  // namespace kelbrin::test
