// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "testsupport.h"

#include <filesystem>
#include <string>

// MP3 files as independent programs read them: ffmpeg and mpg123 decode, lame and sox
// make songs, mutagen reads ID3v2 tags. Tests skip where they are missing.
namespace kelbrin::test {

bool runShell(const std::string& command);
std::string shellQuoted(const std::filesystem::path& path);

// Whether sox, lame and ffmpeg are installed.
bool haveSongTools();
// A song of `seconds` seconds, two tones, encoded by lame with `lameOptions`.
bool makeSong(const std::filesystem::path& file, double seconds, const std::string& lameOptions);

struct Decoded {
    Bytes pcm;             // every channel, 16 bits
    std::string errors;    // what ffmpeg said on standard error
    bool ran = false;
};
Decoded decode(const std::filesystem::path& file);

// A second judge: mpg123, gapless (it honours the LAME header's delay and
// padding), at the stream's own rate and channel count, 16 bits.
bool haveMpg123();
Decoded decodeWithMpg123(const std::filesystem::path& file);

}  // namespace kelbrin::test
