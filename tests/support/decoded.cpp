// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoded.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kelbrin::test {

bool runShell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string shellQuoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

bool haveSongTools()
{
    return runShell("command -v sox >/dev/null && command -v lame >/dev/null && command -v ffmpeg >/dev/null");
}

bool makeSong(const std::filesystem::path& file, double seconds, const std::string& lameOptions)
{
    return runShell("sox -R -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(seconds)
                    + " sine 237 sine 711 vol 0.4 2>/dev/null | lame --quiet " + lameOptions + " - "
                    + shellQuoted(file));
}

namespace {

// Runs `decoder` FILE `output` with its standard output as the samples.
Decoded decodeBy(const std::string& decoder, const std::filesystem::path& file, const std::string& output)
{
    const std::filesystem::path pcm = file.string() + ".pcm";
    const std::filesystem::path errors = file.string() + ".err";
    Decoded decoded;
    decoded.ran = runShell(decoder + " " + shellQuoted(file) + " " + output + " >" + shellQuoted(pcm) + " 2>" + shellQuoted(errors));
    std::ifstream in(pcm, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    decoded.pcm.resize(bytes.size());
    if (!bytes.empty())
        std::memcpy(decoded.pcm.data(), bytes.data(), bytes.size());
    std::ifstream err(errors);
    decoded.errors.assign(std::istreambuf_iterator<char>(err), {});
    std::error_code ignored;
    std::filesystem::remove(pcm, ignored);
    std::filesystem::remove(errors, ignored);
    return decoded;
}

}  // namespace

// A part of a few frames may hold, by chance, bytes that look like frame
// headers inside its frames: ffmpeg's guess of the format then fails on a
// file that it decodes well once told that it holds MP3. The decode is on
// trial here, not the guess.
Decoded decode(const std::filesystem::path& file)
{
    const bool mp3 = file.extension() == ".mp3";
    return decodeBy(mp3 ? "ffmpeg -v error -f mp3 -i" : "ffmpeg -v error -i", file, "-f s16le -");
}

bool haveMpg123() { return runShell("command -v mpg123 >/dev/null"); }

// Raw output keeps the stream's rate and channels; gapless is mpg123's default.
Decoded decodeWithMpg123(const std::filesystem::path& file) { return decodeBy("mpg123 -q --gapless -e s16 -s", file, ""); }

}  // namespace kelbrin::test
