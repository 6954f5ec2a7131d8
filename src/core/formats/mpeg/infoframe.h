// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace kelbrin {

// A header frame for a stream that has none: silent, holding an Info header
// (frame count, byte count, seek table) and a LAME extension, whose delay and
// padding fields let a gapless decoder play exactly the samples meant. Its
// figures are zero until rewriteVbrHeader() states them. `model` is a frame
// of the stream (its header at least). Empty when no bit rate holds it.
std::vector<std::byte> newInfoFrame(std::span<const std::byte> model);

}  // namespace kelbrin
