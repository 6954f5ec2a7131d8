// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelbrin {

// The CRC the LAME extension uses (CRC-16, polynomial 0x8005, reflected, no
// final inversion), continued from `crc`. The music CRC covers every audio
// frame of a stream, so a cut or join of a large file computes it over
// gigabytes: where the processor multiplies without carries, blocks of 64
// bytes are folded at a time.
std::uint16_t lameCrc(std::span<const std::byte> bytes, std::uint16_t crc = 0);

}  // namespace kelbrin
