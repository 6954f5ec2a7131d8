// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Cut and Join on any file: what is admitted and cut in two joins back into
// the same data, and every output's header agrees with its length.
#include "commands/editor/cut.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "fuzzfile.h"

#include <algorithm>
#include <string>

namespace {

void checkHeader(const std::vector<std::uint8_t>& file)
{
    fuzz::check(file.size() >= 72, "an output holds a header");
    const std::int64_t tag = fuzz::endsInTag(file) && file.size() - 128 >= 72 ? 128 : 0;
    const std::int64_t riffSize = static_cast<std::int64_t>(file.size()) - 8 - tag;
    fuzz::check(fuzz::littleEndian32(file, 4) == riffSize, "an output's RIFF size agrees with its length");
    fuzz::check(fuzz::littleEndian32(file, 68) == riffSize - 64, "an output's data size agrees with its length");
}

// The standard stream's first frame: 128 kbit/s at 44.1 kHz without padding,
// and where an Info or Xing header sits in it.
constexpr std::size_t StandardFrameSize = 417;
constexpr std::size_t VbrHeaderOffset = 36;

// An Info header in the first frame is the one place where a part may differ
// from the stream: it is brought up to date with what the part holds.
std::size_t infoHeaderFrameSize(const std::vector<std::uint8_t>& stream)
{
    if (stream.size() < VbrHeaderOffset + 4)
        return 0;
    const std::string tag(stream.begin() + VbrHeaderOffset, stream.begin() + VbrHeaderOffset + 4);
    return tag == "Info" || tag == "Xing" ? StandardFrameSize : 0;
}

std::string positionText(int milliseconds)
{
    char position[32];
    std::snprintf(position, sizeof position, "%2d:%02d,%03d", milliseconds / 60000, milliseconds / 1000 % 60,
                  milliseconds % 1000);
    return position;
}

// Streams other than the standard one are cut gaplessly into plain MP3
// files: both parts are written and load again, or the position was outside.
int cutAndJoinFrames(kelbrin::FilePair& pair, int milliseconds)
{
    const auto& folder = fuzz::workFolder();
    static kelbrin::CopyBuffer buffer = kelbrin::makeCopyBuffer();
    const kelbrin::EditOutcome cut = kelbrin::runCut(pair, "part", positionText(milliseconds), buffer);
    pair.close();
    if (!cut.succeeded()) {
        fuzz::check(!std::filesystem::exists(folder / "part1.mp3"), "a refused cut writes nothing");
        return 0;
    }
    fuzz::check(milliseconds > 0, "a cut lies inside the file");
    fuzz::check(pair.load(folder, "part1.mp3", "part2.mp3").loaded, "the parts of a cut load");
    fuzz::check(kelbrin::runJoin(pair, "joined", false, buffer).succeeded(), "the parts of a cut join");
    pair.close();
    fuzz::check(std::filesystem::exists(folder / "joined.mp3"), "the join is written");
    return 0;
}

}  // namespace

// The input is: two bytes of cut position in milliseconds, then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int milliseconds = data[0] | data[1] << 8;
    data += 2;
    size -= 2;
    const auto& folder = fuzz::workFolder();
    for (const char* old : {"part1.wav", "part2.wav", "joined.wav", "part1.mp3", "part2.mp3", "joined.mp3"})
        std::filesystem::remove(folder / old);
    fuzz::writeFile(folder / "input.mp3", data, size);

    kelbrin::FilePair pair;
    if (!pair.load(folder, "input.mp3", {}).loaded)
        return 0;
    if (!pair.file(0)->isStandard())
        return cutAndJoinFrames(pair, milliseconds);
    const std::int64_t offset = pair.file(0)->dataOffset;
    const std::vector<std::uint8_t> stream(data + offset, data + size);
    // The length the editor shows: the stream without a trailing tag.
    const std::int64_t lengthMilliseconds =
        (static_cast<std::int64_t>(stream.size()) - (fuzz::endsInTag(stream) ? 128 : 0)) / 16;
    // One buffer for every run, as a command has: making it costs more than a small run.
    static kelbrin::CopyBuffer buffer = kelbrin::makeCopyBuffer();
    const kelbrin::EditOutcome cut = kelbrin::runCut(pair, "part", positionText(milliseconds), buffer);
    // A position of zero, or at or past the end, is refused and writes nothing.
    const bool inside = milliseconds > 0 && milliseconds < lengthMilliseconds;
    if (!inside) {
        fuzz::check(!cut.succeeded() && !std::filesystem::exists(folder / "part1.wav"), "a cut outside the file is refused");
        return 0;
    }
    fuzz::check(cut.succeeded(), "a loaded file can be cut");
    pair.close();

    const std::vector<std::uint8_t> first = fuzz::readFile(folder / "part1.wav");
    const std::vector<std::uint8_t> second = fuzz::readFile(folder / "part2.wav");
    checkHeader(first);
    checkHeader(second);
    const std::size_t firstCount = std::min<std::size_t>(static_cast<std::size_t>(milliseconds) * 16, stream.size());
    fuzz::check(first.size() == 72 + firstCount, "the first part holds the stream up to the cut");
    const std::size_t headerFrame = std::min(infoHeaderFrameSize(stream), stream.size());
    const std::size_t rewritable = std::min(headerFrame, firstCount);
    fuzz::check(std::equal(first.begin() + 72 + rewritable, first.end(), stream.begin() + rewritable),
                "the first part's bytes");
    fuzz::check(second.size() == 72 + 6 + stream.size() - firstCount, "the second part holds the rest");
    fuzz::check(std::equal(second.begin() + 78, second.end(), stream.begin() + static_cast<std::ptrdiff_t>(firstCount)),
                "the second part's bytes");

    // Join gives the stream back whenever both parts load as standard
    // streams and the first does not end in bytes that count as a tag. (The
    // bytes behind the cut may hold a rate marker where part 2's made-up
    // frame start puts its header: part 2 is then another kind of stream.)
    const kelbrin::PairLoadResult load = pair.load(folder, "part1.wav", "part2.wav");
    if (!load.loaded || !pair.isStandardOnly())
        return 0;
    fuzz::check(kelbrin::runJoin(pair, "joined", false, buffer).succeeded(), "a loaded pair can be joined");
    pair.close();
    const std::vector<std::uint8_t> joined = fuzz::readFile(folder / "joined.wav");
    checkHeader(joined);
    if (!fuzz::endsInTag(first))
        fuzz::check(joined.size() == 72 + stream.size()
                        && std::equal(joined.begin() + 72 + headerFrame, joined.end(), stream.begin() + headerFrame),
                    "cut then join gives the stream back");
    return 0;
}
