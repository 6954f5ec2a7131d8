// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Files as today's encoders make them, at every common setting: the editor
// opens each Layer III stream, shows what a gapless player plays, cuts and
// joins gaplessly, and every header Kelbrin writes tells the truth.
// An independent decoder (ffmpeg) and reader (TagLib) are the judges.
#ifndef _WIN32
#include "commands/convert/conversion.h"
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "commands/editor/loadedstream.h"
#include "files/file.h"
#include "formats/mpeg/framewalk.h"
#include "formats/mpeg/vbrheader.h"
#include "texts/messages.h"
#include "editor_fixtures.h"
#include "riffbuilder.h"

#include <gtest/gtest.h>

#ifdef KELBRIN_HAVE_TAGLIB
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <taglib/xingheader.h>
#endif

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

constexpr std::size_t HeaderBytes = wave::HeaderSize;
constexpr double SongSeconds = 7.3;

struct Setting {
    const char* name;
    const char* soxFormat;    // rate and channels of the source
    const char* lameOptions;
    const char* ffmpegOptions = nullptr;   // made by ffmpeg (with lame inside) instead
};

// Cases are listed by name, so that test listings stay the same from run to run.
void PrintTo(const Setting& setting, std::ostream* out) { *out << setting.name; }

// lame's usual settings, and streams without its header frame (-t).
constexpr Setting Settings[] = {
    {"cbr32", "-r 44100 -c 2", "-b 32"},
    {"cbr128", "-r 44100 -c 2", "-b 128"},
    {"cbr192", "-r 44100 -c 2", "-b 192"},
    {"cbr320", "-r 48000 -c 2", "-b 320"},
    {"mpeg2", "-r 22050 -c 2", "-b 64"},
    {"mpeg25", "-r 8000 -c 1", "-b 16"},
    {"v0", "-r 44100 -c 2", "-V 0"},
    {"v2", "-r 44100 -c 2", "-V 2"},
    {"v7", "-r 44100 -c 2", "-V 7"},
    {"abr", "-r 44100 -c 2", "--abr 160"},
    {"mono", "-r 44100 -c 1", "-m m -b 96"},
    {"v2noheader", "-r 44100 -c 2", "-t -V 2"},
    {"cbr192noheader", "-r 44100 -c 2", "-t -b 192"},
    // ffmpeg's files begin with an ID3v2 tag and a 64 kbit/s header frame.
    {"ffmpegv2", "-r 44100 -c 2", "", "-c:a libmp3lame -q:a 2"},
    {"ffmpeg192", "-r 48000 -c 2", "", "-c:a libmp3lame -b:a 192k"},
    {"ffmpegmono", "-r 22050 -c 1", "", "-c:a libmp3lame -b:a 32k"},
    // The standard stream behind a cover's worth of ID3v2 tag, and without its header frame.
    {"cbr128cover", "-r 44100 -c 2", "-b 128 --add-id3v2 --pad-id3v2-size 102400"},
    {"cbr128noheader", "-r 44100 -c 2", "-t -b 128"},
    // A variable rate whose first frame looks like the standard stream's.
    {"abr128noheader", "-r 44100 -c 2", "--abr 160 -b 128 -t"},
    // Frames with a CRC, whose header frame keeps its fields where a frame without one has them.
    {"cbr128crc", "-r 44100 -c 2", "-p -b 128"},
    {"v2crc", "-r 44100 -c 2", "-p -V 2"},
    {"mpeg1monocrc", "-r 44100 -c 1", "-p -m m -b 64"},
    {"mpeg2mono", "-r 22050 -c 1", "-b 32"},
    // A LAME header with no delay and no padding.
    {"shine", "-r 44100 -c 2", "", "-c:a libshine -b:a 128k"},
};

// The settings whose files are the standard stream: every frame 128 kbit/s,
// 44.1 kHz, two channels, no CRC (shine's included, behind ffmpeg's tag).
bool makesStandardStream(const Setting& setting)
{
    const std::string name = setting.name;
    return name == "cbr128" || name == "cbr128cover" || name == "cbr128noheader" || name == "shine";
}


bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

bool haveTools() { return run("command -v sox >/dev/null && command -v lame >/dev/null"); }
bool haveFfmpeg() { return run("command -v ffmpeg >/dev/null"); }
bool mpg123Installed() { return run("command -v mpg123 >/dev/null"); }
bool ffmpegEncodes(const std::string& options)
{
    const std::string codec = options.substr(options.find("-c:a ") + 5, options.find(' ', options.find("-c:a ") + 5) - options.find("-c:a ") - 5);
    return run("ffmpeg -hide_banner -encoders 2>/dev/null | grep -qw " + codec);
}

std::string quotedPath(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A 7.3-second two-tone song made with sox and lame (or ffmpeg).
bool encode(const TempFolder& folder, const Setting& setting)
{
    const std::string song = quotedPath(folder / (std::string(setting.name) + ".mp3"));
    const std::string encoder = setting.ffmpegOptions
        ? "ffmpeg -v error -y -f wav -i - " + std::string(setting.ffmpegOptions) + " " + song
        : "lame --quiet " + std::string(setting.lameOptions) + " - " + song;
    return run("sox -R -n " + std::string(setting.soxFormat) + " -b 16 -t wav - synth " + std::to_string(SongSeconds)
               + " sine 237 sine 711 vol 0.4 2>/dev/null | " + encoder);
}

// What ffmpeg decodes: the samples per channel, and whether it complained.
struct Decoded {
    std::int64_t samples = -1;
    bool clean = false;
    Bytes pcm;
};

Decoded decode(const std::filesystem::path& file)
{
    const std::filesystem::path pcm = file.string() + ".pcm";
    const std::filesystem::path errors = file.string() + ".err";
    Decoded decoded;
    if (!run("ffmpeg -v error -y -i " + quotedPath(file) + " -f s16le -ac 1 " + quotedPath(pcm) + " 2>"
             + quotedPath(errors)))
        return decoded;
    decoded.samples = static_cast<std::int64_t>(std::filesystem::file_size(pcm) / 2);
    decoded.clean = std::filesystem::file_size(errors) == 0;
    std::ifstream in(pcm, std::ios::binary);
    decoded.pcm.resize(std::filesystem::file_size(pcm));
    in.read(reinterpret_cast<char*>(decoded.pcm.data()), static_cast<std::streamsize>(decoded.pcm.size()));
    return decoded;
}

// What mpg123 plays, gaplessly, in samples per channel; -1 when it cannot.
std::int64_t mpg123Samples(const std::filesystem::path& file, int channels)
{
    const std::filesystem::path pcm = file.string() + ".mpg123";
    if (!run("mpg123 -q -s " + quotedPath(file) + " > " + quotedPath(pcm) + " 2>/dev/null"))
        return -1;
    return static_cast<std::int64_t>(std::filesystem::file_size(pcm) / 2 / static_cast<std::uintmax_t>(channels));
}

std::string unwrapped(const TempFolder& folder, const std::string& wav)
{
    CopyBuffer buffer = makeCopyBuffer();
    EXPECT_TRUE(extractMp3(folder.path(), wav, buffer).succeeded());
    return wav.substr(0, wav.size() - 4) + ".mp3";
}

std::int64_t millisecondsOf(std::int64_t samples, int sampleRate) { return samples * 1000 / sampleRate; }

class EncodedSongs : public testing::TestWithParam<Setting> {
protected:
    void SetUp() override
    {
        if (!haveTools())
            GTEST_SKIP() << "sox and lame are needed to make the songs";
        if (GetParam().ffmpegOptions && (!haveFfmpeg() || !ffmpegEncodes(GetParam().ffmpegOptions)))
            GTEST_SKIP() << "ffmpeg with this encoder is needed to make this song";
        ASSERT_TRUE(encode(folder, GetParam()));
        name = std::string(GetParam().name) + ".mp3";
    }

    bool isStandard() { return makesStandardStream(GetParam()); }
    // Cut and Join on the timeline a player plays, whatever the stream.
    static constexpr EditStyle Gapless{.gapless = true};

    // Strips the header of a wrapped output, as "to Mp3" does.
    std::string unwrap(const std::string& wav)
    {
        const FileOutcome outcome = extractMp3(folder.path(), wav, buffer);
        EXPECT_TRUE(outcome.succeeded()) << outcome.statusLine;
        return wav.substr(0, wav.size() - 4) + ".mp3";
    }

    TempFolder folder;
    CopyBuffer buffer = makeCopyBuffer();
    std::string name;
};

}  // namespace

TEST_P(EncodedSongs, EveryLengthIsWhatBothDecodersPlay)
{
    const StreamLoadResult load = loadStream(folder.path(), name);
    ASSERT_TRUE(load.file) << load.error;
    ASSERT_TRUE(load.file->frames);
    const MpegStream& stream = *load.file->frames;
    EXPECT_EQ(load.file->isStandard(), isStandard());
    if (isStandard()) {
        // Without Gapless, the editor counts the standard stream's bytes from
        // its first frame, at 16 a millisecond.
        const std::int64_t dataBytes = static_cast<std::int64_t>(folder.read(name).size()) - load.file->dataOffset;
        EXPECT_EQ(load.file->milliseconds(LengthKind::ByteRate), dataBytes / 16);
    }
    if (!haveFfmpeg()) {
        // Within a frame of the song, and the encoder's delay and padding left out.
        EXPECT_NEAR(static_cast<double>(load.file->milliseconds(LengthKind::Playing)), SongSeconds * 1000, 80.0);
        GTEST_SKIP() << "ffmpeg is needed to count the decoded samples";
    }
    const Decoded decoded = decode(folder / name);
    ASSERT_GE(decoded.samples, 0);
    EXPECT_EQ(stream.playingSamples(), decoded.samples);
    EXPECT_EQ(load.file->milliseconds(LengthKind::Playing), millisecondsOf(decoded.samples, stream.first.sampleRate));
    if (mpg123Installed()) {
        const std::int64_t played = mpg123Samples(folder / name, stream.first.channels());
        EXPECT_NEAR(static_cast<double>(load.file->milliseconds(LengthKind::Playing)),
                    static_cast<double>(millisecondsOf(played, stream.first.sampleRate)), 1.0);
    }
}

TEST_P(EncodedSongs, ConvertWritesATruthfulHeaderAndToMp3UndoesIt)
{
    const Bytes original = folder.read(name);
    ASSERT_TRUE(wrapMp3(folder.path(), name, buffer).succeeded());
    const std::string wav = std::string(GetParam().name) + ".wav";
    const Bytes wrappedFile = folder.read(wav);
    const StreamLoadResult load = loadStream(folder.path(), name);
    ASSERT_TRUE(load.file);
    const std::uint32_t samples = littleEndian32At(wrappedFile, wave::SampleCountOffset);
    if (isStandard()) {
        // The fixed header, its sample count taken over the frames alone: a
        // tag in front of them holds no audio.
        const auto frameBytes = static_cast<std::uint32_t>(original.size() - static_cast<std::size_t>(load.file->dataOffset));
        const Bytes expected = slice(wrapped(original), 0, HeaderBytes);
        EXPECT_EQ(samples, sampleCountFor(frameBytes));
        EXPECT_EQ(slice(wrappedFile, 0, wave::SampleCountOffset), slice(expected, 0, wave::SampleCountOffset));
        EXPECT_EQ(slice(wrappedFile, wave::SampleCountOffset + 4, HeaderBytes - wave::SampleCountOffset - 4),
                  slice(expected, wave::SampleCountOffset + 4, HeaderBytes - wave::SampleCountOffset - 4));
    } else {
        // Every other stream's fact chunk counts what a player plays.
        if (haveFfmpeg()) {
            EXPECT_EQ(samples, static_cast<std::uint32_t>(decode(folder / name).samples));
        }
#ifdef KELBRIN_HAVE_TAGLIB
        TagLib::RIFF::WAV::File wave((folder / wav).c_str());
        ASSERT_TRUE(wave.isValid() && wave.audioProperties());
        EXPECT_EQ(wave.audioProperties()->sampleRate(), load.file->frames->first.sampleRate);
        EXPECT_EQ(wave.audioProperties()->channels(), load.file->frames->first.channels());
        EXPECT_NEAR(wave.audioProperties()->lengthInMilliseconds(), load.file->milliseconds(LengthKind::Playing), 1);
#endif
    }
    std::filesystem::remove(folder / name);
    ASSERT_TRUE(extractMp3(folder.path(), wav, buffer).succeeded());
    EXPECT_EQ(folder.read(name), original);
}

TEST_P(EncodedSongs, CutAndJoinAreGaplessAndTellTheirLength)
{
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), name, {}).loaded);
    const MpegStream whole = *pair.file(0)->frames;
    // The standard stream is cut gaplessly when asked, as the window's box does.
    ASSERT_TRUE(runCut(pair, "part", " 0:03,000", buffer, nullptr, EditReach::Write, Gapless).succeeded());
    pair.close();
    EXPECT_FALSE(folder.exists("part1.wav"));

    // Gapless parts are plain MP3 files, each with a header that counts its frames.
    const std::string parts[] = {"part1.mp3", "part2.mp3"};
    const std::int64_t cut = (3000 * whole.first.sampleRate + 500) / 1000;
    const std::int64_t lengths[] = {cut, whole.playingSamples() - cut};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(parts[i]);
        const StreamLoadResult load = loadStream(folder.path(), parts[i]);
        ASSERT_TRUE(load.file) << load.error;
        ASSERT_TRUE(load.file->frames->hasInfoHeader());
        EXPECT_EQ(load.file->frames->playingSamples(), lengths[i]);
        // What the editor shows with Gapless on, and what a player plays.
        EXPECT_EQ(load.file->milliseconds(LengthKind::Playing), millisecondsOf(lengths[i], whole.first.sampleRate));
#ifdef KELBRIN_HAVE_TAGLIB
        TagLib::MPEG::File mpeg((folder / parts[i]).c_str());
        ASSERT_TRUE(mpeg.isValid() && mpeg.audioProperties() && mpeg.audioProperties()->xingHeader());
        EXPECT_EQ(mpeg.audioProperties()->xingHeader()->totalFrames(),
                  static_cast<unsigned>(load.file->frames->audioFrames));
        // The song's ID3v2 tag rides in front of each part; the header counts the frames alone.
        EXPECT_EQ(mpeg.audioProperties()->xingHeader()->totalSize(),
                  folder.read(parts[i]).size() - static_cast<std::size_t>(load.file->dataOffset));
#endif
    }

    // The parts join back into the song's frames.
    ASSERT_TRUE(pair.load(folder.path(), "part1.mp3", "part2.mp3").loaded);
    EXPECT_EQ(runJoin(pair, "joined", true, buffer, nullptr, EditReach::Write, Gapless).error,
              messages::AdjustNeedsStandardStreams);
    ASSERT_TRUE(runJoin(pair, "joined", false, buffer, nullptr, EditReach::Write, Gapless).succeeded());
    pair.close();
    const StreamLoadResult load = loadStream(folder.path(), "joined.mp3");
    ASSERT_TRUE(load.file);
    EXPECT_EQ(load.file->milliseconds(LengthKind::Playing), whole.playingMilliseconds());
    // Every audio frame comes back, behind the header frame (and, for a song
    // without one, the silent frame that lets the header state its delay).
    const Bytes original = folder.read(name);
    const Bytes rejoined = folder.read("joined.mp3");
    const auto audio = static_cast<std::size_t>(whole.end - whole.audioStart);
    ASSERT_GE(rejoined.size(), audio);
    EXPECT_EQ(slice(rejoined, rejoined.size() - audio),
              slice(original, static_cast<std::size_t>(whole.audioStart), audio));

    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is needed to decode the parts";
    const Decoded song = decode(folder / name);
    const Decoded again = decode(folder / "joined.mp3");
    EXPECT_TRUE(again.clean);
    EXPECT_EQ(again.pcm, song.pcm);
    Bytes played;
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(parts[i]);
        const Decoded decoded = decode(folder / parts[i]);
        EXPECT_TRUE(decoded.clean);
        EXPECT_EQ(decoded.samples, lengths[i]);
        played.insert(played.end(), decoded.pcm.begin(), decoded.pcm.end());
    }
    EXPECT_EQ(played, song.pcm);
}

INSTANTIATE_TEST_SUITE_P(Lame, EncodedSongs, testing::ValuesIn(Settings),
                         [](const testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

// --- streams made by hand ------------------------------------------------------------

namespace {

// `count` frames of the given header, their bodies zero.
Bytes frames(std::array<unsigned char, 4> header, std::size_t size, int count)
{
    Bytes frame(size, std::byte{0});
    for (std::size_t i = 0; i < header.size(); ++i)
        frame[i] = std::byte{header[i]};
    Bytes stream;
    for (int i = 0; i < count; ++i)
        stream.insert(stream.end(), frame.begin(), frame.end());
    return stream;
}

}  // namespace

TEST(HandMadeStreams, WhatIsNotLayerThreeIsRefusedSayingWhatItIs)
{
    TempFolder folder;
    // MPEG 2 layer 2 at 160 kbit/s and 24 kHz: frames of 960 bytes.
    folder.write("layer2.mp3", frames({0xFF, 0xF5, 0xE4, 0x00}, 960, 10));
    // Free format: the header does not tell the frame size.
    folder.write("free.mp3", frames({0xFF, 0xFB, 0x00, 0x00}, 500, 10));
    // A single 192 kbit/s frame header followed by text.
    folder.write("lonely.mp3", concat({frames({0xFF, 0xFB, 0xB0, 0x00}, 4, 1), Bytes(2000, std::byte{'x'})}));
    folder.write("text.mp3", Bytes(2000, std::byte{'x'}));

    const struct {
        const char* name;
        const char* found;
    } cases[] = {
        {"layer2.mp3", "MPEG 2 layer 2, 160 kbit/s, 24 kHz"},
        {"free.mp3", "MPEG 1 layer 3, free format, 44.1 kHz"},
        {"lonely.mp3", "MPEG 1 layer 3, 192 kbit/s, 44.1 kHz, no frame behind it"},
        {"text.mp3", "text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadStream(folder.path(), c.name).error,
                  std::string("\"") + c.name + "\" is not in standard mp3 format !\n\n"
                      " (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)\n(" + c.found + ")");
    }
}

TEST(HandMadeStreams, DamageTagsAndATruncatedEndAreWalkedOver)
{
    if (!haveTools())
        GTEST_SKIP() << "sox and lame are needed to make the song";
    TempFolder folder;
    constexpr Setting Plain{"song", "-r 44100 -c 2", "-t -V 2"};
    ASSERT_TRUE(encode(folder, Plain));
    const Bytes song = folder.read("song.mp3");
    const StreamLoadResult loaded = loadStream(folder.path(), "song.mp3");
    ASSERT_TRUE(loaded.file);
    const std::int64_t frameCount = loaded.file->frames->audioFrames;

    // A stretch of damage inside: the frames it hits are lost (one, or two
    // where a frame boundary falls inside it: sox dithers, so the frames
    // differ from run to run), the rest is found again.
    constexpr std::int64_t DamageSize = 300;
    const auto damageAt = static_cast<std::int64_t>(song.size() / 2);
    Bytes damaged = song;
    std::memset(damaged.data() + damageAt, 0x55, DamageSize);
    std::int64_t framesHit = 0;
    {
        File file = File::open(folder / "song.mp3", File::Mode::Read);
        CopyBuffer walkBuffer = makeCopyBuffer();
        FrameWalker walker(file, 0, static_cast<std::int64_t>(song.size()), walkBuffer);
        while (const std::optional<WalkedFrame> frame = walker.next())
            if (frame->offset < damageAt + DamageSize && frame->offset + static_cast<std::int64_t>(frame->size) > damageAt)
                ++framesHit;
    }
    ASSERT_GE(framesHit, 1);
    // Tags and junk behind the stream.
    const Bytes apeAndId3v1 = concat({bytesOf("APETAGEX"), Bytes(200, std::byte{0xFF}), tagRecord()});
    // A frame cut short.
    const Bytes truncated = slice(song, 0, song.size() - 100);
    // A VBRI header frame in front: a copy of the first frame, silent.
    Bytes vbri = slice(song, 0, 417);
    vbri[2] = std::byte{0x90};
    std::fill(vbri.begin() + 4, vbri.end(), std::byte{0});
    std::memcpy(vbri.data() + xing::VbriOffset, "VBRI", 4);

    const struct {
        const char* name;
        Bytes file;
        std::int64_t frames;
    } cases[] = {
        {"damaged.mp3", damaged, frameCount - framesHit},
        {"tagged.mp3", concat({song, apeAndId3v1}), frameCount},
        {"truncated.mp3", truncated, frameCount - 1},
        {"vbri.mp3", concat({vbri, song}), frameCount},
    };
    CopyBuffer buffer = makeCopyBuffer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(c.name, c.file);
        FilePair pair;
        const PairLoadResult load = pair.load(folder.path(), c.name, {});
        ASSERT_TRUE(load.loaded) << load.error;
        EXPECT_GE(pair.file(0)->frames->audioFrames, c.frames);
        EXPECT_LE(pair.file(0)->frames->audioFrames, c.frames + 1);
        EXPECT_EQ(pair.file(0)->milliseconds(LengthKind::Playing), pair.file(0)->frames->audioFrames * 1152 * 1000 / 44100);
        ASSERT_TRUE(runCut(pair, "part", " 0:02,000", buffer).succeeded());
    }
}

TEST(HandMadeStreams, StreamsOfDifferentFormatsAreNotJoined)
{
    if (!haveTools())
        GTEST_SKIP() << "sox and lame are needed to make the songs";
    TempFolder folder;
    ASSERT_TRUE(encode(folder, Settings[10]));   // mono
    ASSERT_TRUE(encode(folder, Settings[7]));    // -V 2, stereo
    ASSERT_TRUE(encode(folder, Settings[4]));    // MPEG 2
    CopyBuffer buffer = makeCopyBuffer();
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "v2.mp3", "mono.mp3").loaded);
    EXPECT_EQ(runJoin(pair, "x", false, buffer).error,
              "File 2 is not in the same format as File 1 (MPEG 1 layer 3, 44.1 kHz, stereo / "
              "MPEG 1 layer 3, 44.1 kHz, mono)");
    ASSERT_TRUE(pair.load(folder.path(), "mpeg2.mp3", "v2.mp3").loaded);
    EXPECT_EQ(runJoin(pair, "x", false, buffer).error,
              "File 2 is not in the same format as File 1 (MPEG 2 layer 3, 22.05 kHz, stereo / "
              "MPEG 1 layer 3, 44.1 kHz, stereo)");
    EXPECT_FALSE(folder.exists("x.wav"));
}

// --- the standard stream with lame's Info header ---------------------------------------

namespace {

struct WholeFrames {
    std::int64_t frames = -1;   // behind the header frame
    std::size_t bytes = 0;      // the header frame's included
};

// The whole 128 kbit/s, 44.1 kHz frames of `stream`.
WholeFrames wholeStandardFrames(const Bytes& stream)
{
    constexpr std::size_t UnpaddedSize = 417;
    WholeFrames whole;
    while (whole.bytes + 4 <= stream.size()) {
        const std::size_t size = UnpaddedSize + ((std::to_integer<unsigned>(stream[whole.bytes + 2]) >> 1) & 1);
        if (whole.bytes + size > stream.size())
            break;
        ++whole.frames;
        whole.bytes += size;
    }
    return whole;
}

}  // namespace

TEST(StandardStreamWithInfoHeader, CutAndJoinRewriteTheHeaderAndKeepEveryOtherByte)
{
    if (!haveTools())
        GTEST_SKIP() << "sox and lame are needed to make the song";
    TempFolder folder;
    ASSERT_TRUE(encode(folder, Settings[1]));
    const Bytes song = folder.read("cbr128.mp3");
    constexpr std::size_t InfoFrame = 417;
    constexpr std::size_t CutBytes = 3 * 16'000;
    CopyBuffer buffer = makeCopyBuffer();
    FilePair pair;
    ASSERT_TRUE(pair.load(folder.path(), "cbr128.mp3", {}).loaded);
    ASSERT_TRUE(pair.file(0)->isStandard());
    ASSERT_TRUE(runCut(pair, "part", " 0:03,000", buffer).succeeded());
    pair.close();

    // The byte rule as ever; only the header frame of part 1 differs.
    const Bytes first = slice(folder.read("part1.wav"), HeaderBytes);
    EXPECT_EQ(slice(folder.read("part1.wav"), 0, HeaderBytes), slice(wrapped(slice(song, 0, CutBytes)), 0, HeaderBytes));
    EXPECT_EQ(slice(first, InfoFrame), slice(song, InfoFrame, CutBytes - InfoFrame));
    EXPECT_NE(slice(first, 0, InfoFrame), slice(song, 0, InfoFrame));
    EXPECT_EQ(folder.read("part2.wav"), wrapped(concat({frameStart(), slice(song, CutBytes)})));

    ASSERT_TRUE(pair.load(folder.path(), "part1.wav", "part2.wav").loaded);
    EXPECT_TRUE(pair.isStandardOnly());
    ASSERT_TRUE(runJoin(pair, "joined", false, buffer).succeeded());
    pair.close();
    const Bytes joined = slice(folder.read("joined.wav"), HeaderBytes);
    EXPECT_EQ(slice(joined, InfoFrame), slice(song, InfoFrame));

#ifdef KELBRIN_HAVE_TAGLIB
    const std::string parts[] = {unwrapped(folder, "part1.wav"), unwrapped(folder, "joined.wav")};
    // Part 1 ends inside a frame: the header counts its whole frames.
    const WholeFrames expected[] = {wholeStandardFrames(first), wholeStandardFrames(song)};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(parts[i]);
        TagLib::MPEG::File mpeg((folder / parts[i]).c_str());
        ASSERT_TRUE(mpeg.isValid() && mpeg.audioProperties() && mpeg.audioProperties()->xingHeader());
        EXPECT_EQ(mpeg.audioProperties()->xingHeader()->totalFrames(), static_cast<unsigned>(expected[i].frames));
        EXPECT_EQ(mpeg.audioProperties()->xingHeader()->totalSize(), expected[i].bytes);
    }
#endif
}

namespace {

// The length mutagen reads from a file's first frame, in milliseconds; -1 when it cannot.
std::int64_t mutagenMilliseconds(const std::filesystem::path& file)
{
    const std::filesystem::path out = file.string() + ".length";
    if (!run("/usr/bin/python3 -c 'import sys, mutagen.mp3; print(round(mutagen.mp3.MP3(sys.argv[1]).info.length * 1000))' "
             + quotedPath(file) + " > " + quotedPath(out) + " 2>/dev/null"))
        return -1;
    std::ifstream in(out);
    std::int64_t milliseconds = -1;
    in >> milliseconds;
    return milliseconds;
}

}  // namespace

TEST(StandardStreamWithInfoHeader, APartOfAnyLengthStatesItsOwnLength)
{
    if (!haveTools() || !run("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1"))
        GTEST_SKIP() << "sox and lame make the song, mutagen reads the parts' headers";
    TempFolder folder;
    ASSERT_TRUE(encode(folder, Settings[1]));
    ASSERT_NEAR(static_cast<double>(mutagenMilliseconds(folder / "cbr128.mp3")), SongSeconds * 1000, 60);
    CopyBuffer buffer = makeCopyBuffer();
    // Parts that end inside the 417-byte header frame, and just behind it.
    const std::int64_t cuts[] = {10, 20, 26, 27, 100};
    for (const bool plainMp3 : {true, false}) {
        for (const std::int64_t cut : cuts) {
            SCOPED_TRACE(std::string(plainMp3 ? "mp3" : "wave") + " part 1 of " + std::to_string(cut) + " ms");
            FilePair pair;
            ASSERT_TRUE(pair.load(folder.path(), "cbr128.mp3", {}).loaded);
            ASSERT_TRUE(pair.file(0)->isStandard());
            char position[16];
            std::snprintf(position, sizeof position, " 0:00,%03lld", static_cast<long long>(cut));
            const EditStyle style{.gapless = false, .plainMp3 = plainMp3};
            ASSERT_TRUE(runCut(pair, "part", position, buffer, nullptr, EditReach::Write, style).succeeded());
            pair.close();
            const std::string first = plainMp3 ? "part1.mp3" : unwrapped(folder, "part1.wav");
            EXPECT_EQ(static_cast<std::int64_t>(folder.read(first).size()), cut * 16);
            // Its whole frames' length, the encoder's delay and padding left
            // out: nothing, or a frame or so.
            const std::int64_t milliseconds = mutagenMilliseconds(folder / first);
            EXPECT_GE(milliseconds, 0);
            EXPECT_LE(milliseconds, cut);
        }
    }
}

#endif
