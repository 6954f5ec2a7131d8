// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/frametally.h"

#include "formats/mpeg/lamecrc.h"

#include <algorithm>

namespace kelbrin {

// Follows the frames of an output while it is written, in chunks that may split a frame or its
// header anywhere. `written` gathers the four bytes of each header and `takeHeader` steps on by
// the frame's size: the first header teaches the shape of the stream, and later ones are measured
// against it. Chunks must arrive in order and without gaps, since `position_` advances just by
// their sizes. Once `gaveUp_` is set it stays set, and `finish` returns nothing.
FrameTally::FrameTally(std::int64_t start) : position_(start), nextFrame_(start)
{
    totals_.audioStart = -1;
}

void FrameTally::takeHeader()
{
    headerFill_ = 0;
    std::size_t size = 0;
    if (!shapeKnown_) {
        const std::optional<FrameHeader> header = parseFrameHeader(header_);
        if (!header || !isWalkableLayer3(*header)) {
            gaveUp_ = true;
            return;
        }
        shape_.learn(*header, header_);
        shapeKnown_ = true;
        size = header->frameSize();
        // The header frame is neither counted nor listed in the offsets; the music starts right
        // behind it.
        totals_.audioStart = nextFrame_ + static_cast<std::int64_t>(size);
    } else {
        size = shape_.frameSizeAtSight(header_);
        if (size == 0) {
            gaveUp_ = true;
            return;
        }
        const int rate = shape_.headerAtSight(header_).bitrateKbps;
        // No offsets yet means this is the first audio frame. Its rate is the one to compare with,
        // so a header frame of another rate does not make the stream variable.
        if (totals_.offsets.empty())
            firstRate_ = rate;
        totals_.variableRate = totals_.variableRate || rate != firstRate_;
        totals_.offsets.push_back(nextFrame_);
        ++totals_.frames;
    }
    nextFrame_ += static_cast<std::int64_t>(size);
}

void FrameTally::written(std::span<const std::byte> bytes)
{
    if (gaveUp_)
        return;
    const std::int64_t chunkStart = position_;
    const std::int64_t chunkEnd = position_ + static_cast<std::int64_t>(bytes.size());
    // Headers first: the header frame's end says where the music begins.
    while (!gaveUp_ && nextFrame_ + static_cast<std::int64_t>(headerFill_) < chunkEnd) {
        // The next header byte still needed. If a header at 1000 was cut by a chunk ending at
        // 1002, two bytes are held already, and the next chunk supplies the other two from its
        // start.
        const std::int64_t at = std::max(chunkStart, nextFrame_ + static_cast<std::int64_t>(headerFill_));
        const auto take = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(header_.size() - headerFill_), chunkEnd - at));
        std::copy_n(bytes.begin() + (at - chunkStart), take, header_.begin() + static_cast<std::ptrdiff_t>(headerFill_));
        headerFill_ += take;
        // The chunk ended inside a header; the next call fills the rest.
        if (headerFill_ < header_.size())
            break;
        takeHeader();
    }
    if (!gaveUp_ && totals_.audioStart >= 0 && totals_.audioStart < chunkEnd) {
        // The chunk that holds the end of the header frame counts only from there on; later chunks
        // count whole.
        const std::int64_t from = std::max(chunkStart, totals_.audioStart);
        totals_.musicCrc = lameCrc(bytes.subspan(static_cast<std::size_t>(from - chunkStart)), totals_.musicCrc);
    }
    position_ = chunkEnd;
}

std::optional<AudioFrameTotals> FrameTally::finish(std::int64_t end) const
{
    // A last frame cut short leaves `nextFrame_` beyond `end`, and stray bytes behind it leave
    // `nextFrame_` before `end` or a header half filled.
    if (gaveUp_ || !shapeKnown_ || headerFill_ != 0 || nextFrame_ != end || position_ != end)
        return std::nullopt;
    AudioFrameTotals totals = totals_;
    totals.end = end;
    return totals;
}

}  // namespace kelbrin
