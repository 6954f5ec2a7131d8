// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"

#include <cstdint>
#include <optional>

namespace kelbrin {

class FileHead;

// What a file holds that is no Layer III stream, so that a refusal can say
// what the user gave it rather than what it lacks.
struct FileContent {
    enum class Kind {
        Empty,
        JpegPicture,
        PngPicture,
        PcmWave,
        Text,
        Id3v2TagOnly,
        MpegAudio,   // frames of another layer, or a lone header: `header` says which
        Unknown,
        ReadError,
    };
    Kind kind = Kind::Unknown;
    std::optional<FrameHeader> header;
};

// Looks at the start of the file's data: behind a wave file's header (its
// payload is told as a plain file's would be) and behind its ID3v2 tags.
FileContent describeContent(FileHead& head, std::int64_t length);

}  // namespace kelbrin
