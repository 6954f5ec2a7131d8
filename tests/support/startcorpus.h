// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoded.h"
#include "testsupport.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Real lame files whose stream does not begin right behind their ID3v2 tag,
// as players meet them: junk between tag and frames, a doubled tag, files
// joined by mp3wrap.
namespace kelbrin::test {

// Whether mp3wrap is installed.
bool haveMp3wrap();

// Writes the corpus into `folder` and gives the names written (the mp3wrap
// file only where mp3wrap is installed); empty when sox or lame failed.
std::vector<std::string> makeStartCorpus(const std::filesystem::path& folder);

// What mpg123, a gapless player, plays of `file`, in whole milliseconds; -1
// when it cannot decode it. ffmpeg honours a LAME header only right behind
// the ID3v2 tag, and so plays junk-led files with the encoder's delay and padding.
std::int64_t playedMilliseconds(const std::filesystem::path& file);

}  // namespace kelbrin::test
