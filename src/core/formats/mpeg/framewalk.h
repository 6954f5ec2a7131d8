// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/mpeg/frameheader.h"
#include "formats/mpeg/streamshape.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace kelbrin {

class File;

struct WalkedFrame {
    std::int64_t offset = 0;
    FrameHeader header;
    std::size_t size = 0;
};

// Steps from frame to frame of a Layer III stream in [from, end) of a file,
// reading it in blocks of the given buffer. The first frame is the one at
// `from`; the others must keep its version, layer, sample rate and channel
// count. Only whole frames are handed out: a frame cut short by the end is
// not. After a damaged stretch the walk takes up the stream again at the
// first header that another header follows, so junk or a tag behind the
// stream, whose bytes may look like a header, ends the walk instead.
class FrameWalker {
public:
    // The buffer must hold at least two frames; a copy buffer does.
    FrameWalker(File& file, std::int64_t from, std::int64_t end, std::span<std::byte> buffer);

    // Whether `next` looks past bytes that are no frame of the stream for
    // where it goes on, or stops there.
    enum class PastDamage { Resync, Stop };
    std::optional<WalkedFrame> next(PastDamage pastDamage = PastDamage::Resync);
    // The bytes of the frame `next` returned last, until the next call.
    std::span<const std::byte> frameBytes() const;
    bool readFailed() const { return readFailed_; }

private:
    // The `size` bytes at `offset` in the buffer, read when needed; an empty
    // span when the file has fewer.
    std::span<const std::byte> bytesAt(std::int64_t offset, std::size_t size);
    std::optional<FrameHeader> streamHeaderAt(std::int64_t offset);
    // The size of the frame at `offset` when its header is one of the
    // stream's, found from the bytes that differ between its frames alone; 0
    // when it needs the full look (it may be damaged, or not whole).
    std::size_t knownFrameSizeAt(std::int64_t offset);
    bool followedByFrame(std::int64_t offset, const FrameHeader& header);
    std::optional<WalkedFrame> resync(std::int64_t from);

    File& file_;
    std::int64_t position_;
    std::int64_t end_;
    std::span<std::byte> buffer_;
    std::int64_t bufferStart_ = 0;
    std::int64_t bufferCount_ = 0;
    std::optional<FrameHeader> stream_;
    StreamShape shape_;
    std::span<const std::byte> lastFrame_;
    bool readFailed_ = false;
};

}  // namespace kelbrin
