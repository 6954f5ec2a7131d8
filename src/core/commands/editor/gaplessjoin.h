// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/mpegstream.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelbrin {

class File;

// Where File 2's frames begin in a gapless join behind File 1: behind its
// header frame, and, when File 2 is the second part of a gapless cut whose
// first part File 1 is, also behind the silent frame and the lead-in frames
// that File 1 ends with already, so the two give back the frames that were
// cut. nullopt when a file cannot be read.
std::optional<std::int64_t> secondStreamFrom(File& first, const MpegStream& firstStream, File& second,
                                             const MpegStream& secondStream, std::span<std::byte> buffer);

}  // namespace kelbrin
