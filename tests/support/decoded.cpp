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
    return runShell("sox -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(seconds)
                    + " sine 237 sine 711 vol 0.4 2>/dev/null | lame --quiet " + lameOptions + " - "
                    + shellQuoted(file));
}

Decoded decode(const std::filesystem::path& file)
{
    const std::filesystem::path pcm = file.string() + ".pcm";
    const std::filesystem::path errors = file.string() + ".err";
    Decoded decoded;
    decoded.ran = runShell("ffmpeg -v error -y -i " + shellQuoted(file) + " -f s16le " + shellQuoted(pcm) + " 2>"
                           + shellQuoted(errors));
    std::ifstream in(pcm, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    decoded.pcm.resize(bytes.size());
    std::memcpy(decoded.pcm.data(), bytes.data(), bytes.size());
    std::ifstream err(errors);
    decoded.errors.assign(std::istreambuf_iterator<char>(err), {});
    std::error_code ignored;
    std::filesystem::remove(pcm, ignored);
    std::filesystem::remove(errors, ignored);
    return decoded;
}

}  // namespace kelbrin::test
