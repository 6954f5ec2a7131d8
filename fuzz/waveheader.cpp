// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// UpdateWaveHeader on any file of at least a header: the sizes it writes agree
// with the file's length, and nothing behind the header changes.
#include "formats/riff/waveheader.h"
#include "files/file.h"
#include "fuzzfile.h"

#include <algorithm>

// The expected header values are worked out from the input's size alone, then compared with what
// the update left on disk.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = fuzz::workFolder() / "input.wav";
    fuzz::writeFile(path, data, size);
    bool updated = false;
    {
        // The inner scope ends the File's life before the result is read back, while updated
        // outlives it.
        kelbrin::File file = kelbrin::File::open(path, kelbrin::File::Mode::ReadWrite);
        updated = kelbrin::UpdateWaveHeader(file);
        fuzz::check(file.close(), "closes");
    }
    const std::vector<std::uint8_t> after = fuzz::readFile(path);
    fuzz::check(after.size() == size, "the length stays");
    // This holds both ways: 71 bytes must be refused, 72 must be updated.
    fuzz::check(updated == (size >= 72), "every file of a header's length or more is updated");
    if (!updated) {
        fuzz::check(std::equal(after.begin(), after.end(), data), "a refused file is untouched");
        return 0;
    }
    // A closing tag counts only if it fits wholly behind the header, so from 200 bytes on. With a
    // tag, 1000 bytes give a RIFF size of 864 and a data size of 800.
    const std::int64_t tag = fuzz::endsInTag(after) && size - 128 >= 72 ? 128 : 0;
    const std::int64_t riffSize = static_cast<std::int64_t>(size) - 8 - tag;
    fuzz::check(fuzz::littleEndian32(after, 4) == riffSize, "RIFF size is the length less 8 and the tag");
    fuzz::check(fuzz::littleEndian32(after, 68) == riffSize - 64, "data size is what follows the header");
    fuzz::check(fuzz::littleEndian32(after, 60) == kelbrin::sampleCountFor(static_cast<std::uint32_t>(riffSize - 64)),
                "sample count from the data size");
    // The comparison runs to the file's end, so it covers a closing tag too.
    fuzz::check(std::equal(after.begin() + 72, after.end(), data + 72), "the stream is untouched");
    return 0;
}
