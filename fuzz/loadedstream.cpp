// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a file of the editor's pair: what is admitted begins with the
// standard two-channel frame at its data offset, and its length fits the
// file; or it is another Layer III stream whose frames lie inside the file.
#include "commands/editor/loadedstream.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::writeFile(fuzz::workFolder() / "input.wav", data, size);
    kelbrin::StreamLoadResult load = kelbrin::loadStream(fuzz::workFolder(), "input.wav");
    fuzz::check(load.file.has_value() != !load.error.empty(), "loaded or refused with a text");
    if (!load.file)
        return 0;
    const kelbrin::LoadedStream& file = *load.file;
    // A 128 kbit/s, 44.1 kHz frame header in one of the two-channel modes;
    // the rest of its fourth byte varies from frame to frame.
    static const std::uint8_t frameStart[] = {0xFF, 0xFB, 0x90};
    constexpr std::uint8_t ModeBits = 0xC0;
    constexpr std::uint8_t Mono = 0xC0;
    fuzz::check(size >= 100, "short files are refused");
    using kelbrin::LengthKind;
    if (file.frames) {
        const kelbrin::MpegStream& stream = *file.frames;
        fuzz::check(stream.start == file.dataOffset, "the stream begins at the offset");
        fuzz::check(stream.start <= stream.audioStart && stream.audioStart <= stream.end
                        && stream.end <= static_cast<std::int64_t>(size),
                    "the frames lie inside the file");
        fuzz::check(data[file.dataOffset] == 0xFF && stream.first.layer == 3, "a Layer III frame at the offset");
        fuzz::check(file.milliseconds(LengthKind::Playing) == stream.playingMilliseconds()
                        && file.milliseconds(LengthKind::Playing) >= 0,
                    "the length is the stream's");
        fuzz::check(file.isStandard() == stream.standard, "the stream tells whether it is standard");
        if (!file.isStandard())
            return 0;
    }
    fuzz::check(file.isStandard(), "a stream without frames is standard");
    fuzz::check(file.dataOffset >= 0 && static_cast<std::size_t>(file.dataOffset) + 4 <= size, "offset inside");
    fuzz::check(std::equal(frameStart, frameStart + 3, data + file.dataOffset)
                    && (data[file.dataOffset + 3] & ModeBits) != Mono,
                "a standard two-channel frame at the offset");
    const std::int64_t byteRate = file.milliseconds(LengthKind::ByteRate);
    fuzz::check(byteRate >= 0 && byteRate * 16 <= static_cast<std::int64_t>(size) - file.dataOffset,
                "the length fits the file");
    return 0;
}
