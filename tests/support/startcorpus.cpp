// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "startcorpus.h"

#include "decoded.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace kelbrin::test {

namespace {

// Makes MP3 files whose audio begins later than their first ID3v2 tag says, and measures how long
// a player plays a file. makeStartCorpus encodes a source song, sets tags and junk before its
// bytes, joins two songs where mp3wrap is there, and deletes the sources, so that the names it
// returns are what it leaves. playedMilliseconds decodes into a side file and works out the time
// from that file's size. Both go through shell commands and write next to the files they work on.
constexpr double SongSeconds = 3.2;
// Constant-rate and variable-rate streams, so that the standard stream's
// byte-rate length never stands in for what a player plays.
constexpr const char* SongOptions = "-V 2";
constexpr std::size_t JunkSizes[] = {1, 16, 256, 1024};
constexpr std::size_t TagSize = 300;

Bytes readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    Bytes result(bytes.size());
    std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(result.data()));
    return result;
}

void writeAll(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes no decoder takes for a frame, as a tagger's slack leaves them.
Bytes junk(std::size_t size)
{
    Bytes bytes(size);
    // Only the letters a to z, so there is no FF byte in which a frame sync could begin.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::byte(static_cast<unsigned char>('a' + i % 26));
    return bytes;
}

}  // namespace

bool haveMp3wrap() { return runShell("command -v mp3wrap >/dev/null"); }

std::vector<std::string> makeStartCorpus(const std::filesystem::path& folder)
{
    const std::filesystem::path song = folder / "source1.mp3";
    if (!makeSong(song, SongSeconds, SongOptions))
        return {};
    const Bytes stream = readAll(song);
    std::vector<std::string> names;
    for (const std::size_t size : JunkSizes) {
        const std::string name = "junk" + std::to_string(size) + ".mp3";
        // The tag's size ends at byte 300, where the junk begins; in junk16.mp3 the stream starts
        // at 316.
        writeAll(folder / name, concat({id3v2Tag(TagSize), junk(size), stream}));
        names.push_back(name);
    }
    // Here the first tag's size leads to a second tag at 300, and the stream starts at 600.
    writeAll(folder / "doubled.mp3", concat({id3v2Tag(TagSize), id3v2Tag(TagSize), stream}));
    names.push_back("doubled.mp3");
    if (haveMp3wrap()) {
        // mp3wrap names its output <name>_MP3WRAP.mp3.
        const std::filesystem::path second = folder / "source2.mp3";
        // If the second song or the join fails, the corpus is still returned, just without this
        // file.
        if (makeSong(second, SongSeconds / 2, SongOptions)
            && runShell("cd " + shellQuoted(folder) + " && mp3wrap wrapped.mp3 source1.mp3 source2.mp3 >/dev/null 2>&1")) {
            std::filesystem::rename(folder / "wrapped_MP3WRAP.mp3", folder / "mp3wrap.mp3");
            names.push_back("mp3wrap.mp3");
        }
        // Also reached when the song was never made; removing a missing file is no error.
        std::filesystem::remove(second);
    }
    std::filesystem::remove(song);
    return names;
}

std::int64_t playedMilliseconds(const std::filesystem::path& file)
{
    // The side files add to the whole name, as in junk1.mp3.pcm, so two measurements of one file
    // must not run at once.
    const std::filesystem::path pcm = file.string() + ".pcm";
    const std::filesystem::path info = file.string() + ".rate";
    // Mixed down to one channel: two bytes a sample.
    const bool ran = runShell("mpg123 -q -m -s " + shellQuoted(file) + " >" + shellQuoted(pcm) + " 2>/dev/null"
                              + " && ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "
                              + shellQuoted(file) + " >" + shellQuoted(info));
    std::int64_t rate = 0;
    std::ifstream(info) >> rate;
    // file_size throws for a missing file, so it is asked only after both programs succeeded.
    const auto bytes = ran ? static_cast<std::int64_t>(std::filesystem::file_size(pcm)) : 0;
    std::error_code ignored;
    // Removed before the checks below, so that a failed run leaves no side files in the folder
    // either.
    std::filesystem::remove(pcm, ignored);
    std::filesystem::remove(info, ignored);
    if (!ran || rate <= 0 || bytes == 0)
        return -1;
    constexpr std::int64_t BytesPerMonoSample = 2;
    constexpr std::int64_t MillisecondsPerSecond = 1000;
    // Multiplies before it divides, to keep the milliseconds: 88200 bytes are 44100 samples, at
    // 44100 Hz 1000 ms. A fraction is cut off.
    return bytes / BytesPerMonoSample * MillisecondsPerSecond / rate;
}

}  // namespace kelbrin::test
