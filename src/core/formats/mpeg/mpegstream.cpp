// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/mpegstream.h"

#include "formats/mpeg/framewalk.h"
#include "formats/mpeg/frametally.h"
#include "formats/mpeg/lamecrc.h"
#include "formats/mpeg/mp3frame.h"
#include "files/file.h"

#include <algorithm>
#include <array>

namespace kelbrin {

namespace {

constexpr std::int64_t MillisecondsPerSecond = 1000;
// Enough for two frames and large enough reads.
constexpr std::size_t ProbeBufferSize = 256 * 1024;

std::string foundAt(File& file, std::int64_t start, std::int64_t end)
{
    std::array<std::byte, mpeg::FrameHeaderSize> bytes{};
    if (end - start < static_cast<std::int64_t>(bytes.size())
        || file.readAt(start, bytes.data(), bytes.size()) != static_cast<std::int64_t>(bytes.size()))
        return "no MPEG audio frame";
    const std::optional<FrameHeader> header = parseFrameHeader(bytes);
    if (!header)
        return "no MPEG audio frame";
    if (!isWalkableLayer3(*header))
        return header->describe();
    return header->describe() + ", no frame behind it";
}

// Whether `frames` frames of this stream's kind could fill `bytes`: no
// Layer III frame is smaller than at 8 kbit/s or larger than at 320 kbit/s.
bool holdsFrames(const FrameHeader& header, std::int64_t frames, std::int64_t bytes)
{
    constexpr int LowestKbps = 8;
    constexpr int HighestKbps = 320;
    FrameHeader smallest = header;
    smallest.bitrateKbps = LowestKbps;
    smallest.padded = false;
    FrameHeader largest = header;
    largest.bitrateKbps = HighestKbps;
    largest.padded = true;
    return frames * static_cast<std::int64_t>(smallest.frameSize()) <= bytes
        && bytes <= frames * static_cast<std::int64_t>(largest.frameSize());
}

// Whether a frame of a stream that opens as the standard stream keeps to it:
// the walk has already held it to the first frame's version, sample rate
// and channel count.
bool keepsStandardRate(const FrameHeader& header)
{
    constexpr int StandardKbps = 128;
    return header.bitrateKbps == StandardKbps && !header.hasCrc;
}

// Whether a header's counts describe a stream of standard frames: 417 bytes
// each, 418 when padded, the header's own frame included.
bool countsStandardFrames(std::int64_t frames, std::int64_t bytes)
{
    constexpr std::int64_t UnpaddedSize = 417;
    return (frames + 1) * UnpaddedSize <= bytes && bytes <= (frames + 1) * (UnpaddedSize + 1);
}

StreamProbe readError()
{
    StreamProbe probe;
    probe.kind = StreamProbe::Kind::ReadError;
    return probe;
}

}  // namespace

bool MpegStream::statesGaps() const { return hasInfoHeader() && vbr->hasGaps(); }

std::int64_t MpegStream::skippedSamples() const { return statesGaps() ? delay() + mpeg::DecoderDelay : 0; }

std::int64_t MpegStream::playingSamples() const
{
    // Decoders drop their own delay with the encoder's at the start, so at
    // the end they drop only the padding beyond it: a padding below their
    // delay (some encoders write none) trims nothing there.
    const std::int64_t trimmed = statesGaps() ? std::max(0, padding() - mpeg::DecoderDelay) : 0;
    const std::int64_t samples = audioFrames * first.samplesPerFrame() - skippedSamples() - trimmed;
    return std::max<std::int64_t>(0, samples);
}

std::int64_t MpegStream::playingMilliseconds() const
{
    if (first.sampleRate == 0)
        return 0;
    return playingSamples() * MillisecondsPerSecond / first.sampleRate;
}

StreamProbe probeStream(File& file, std::int64_t start, std::int64_t end)
{
    // No larger than the data: small files are opened often.
    constexpr auto SmallestBuffer = static_cast<std::int64_t>(2 * mpeg::MaxFrameSize + mpeg::FrameHeaderSize);
    std::vector<std::byte> buffer(static_cast<std::size_t>(
        std::clamp<std::int64_t>(end - start, SmallestBuffer, static_cast<std::int64_t>(ProbeBufferSize))));
    FrameWalker walker(file, start, end, buffer);
    const std::optional<WalkedFrame> first = walker.next();
    StreamProbe probe;
    if (!first) {
        if (walker.readFailed())
            return readError();
        probe.found = foundAt(file, start, end);
        return probe;
    }
    MpegStream& stream = probe.stream;
    stream.first = first->header;
    stream.start = first->offset;
    stream.vbr = readVbrHeader(walker.frameBytes(), first->header);
    stream.audioStart = stream.vbr ? first->offset + static_cast<std::int64_t>(first->size) : first->offset;
    stream.end = first->offset + static_cast<std::int64_t>(first->size);
    std::int64_t frames = stream.vbr ? 0 : 1;
    const bool opensStandard = opensStandardStream(walker.frameBytes());

    // Only a frame right behind the first makes a stream; looking further
    // would read a large file of something else from end to end.
    const std::optional<WalkedFrame> second = walker.next(FrameWalker::PastDamage::Stop);
    const bool secondFollows = second && second->offset == stream.end;
    if (!secondFollows && stream.end != end) {
        if (walker.readFailed())
            return readError();
        probe.found = foundAt(file, start, end);
        return probe;
    }
    probe.kind = StreamProbe::Kind::Layer3;

    // A header that counts the very bytes of this file, in frames that
    // could hold them, can be believed; one copied from elsewhere, or over
    // a damaged file, cannot.
    const VbrHeader* vbr = stream.vbr ? &*stream.vbr : nullptr;
    if (vbr && vbr->kind != VbrHeader::Kind::Vbri && vbr->frames && vbr->bytes
        && static_cast<std::int64_t>(*vbr->bytes) == end - start
        && holdsFrames(stream.first, *vbr->frames + 1, end - start)) {
        stream.audioFrames = *vbr->frames;
        stream.end = end;
        // An encoder writes "Info" only over a constant rate: the header
        // tells a standard stream without a walk.
        stream.standard = opensStandard && vbr->kind == VbrHeader::Kind::Info
            && countsStandardFrames(stream.audioFrames, end - start);
        return probe;
    }
    if (frames == 1)
        stream.seekPoints.push_back(stream.start);
    // Elsewhere only every frame tells it: a variable rate may open at 128 kbit/s.
    bool standard = opensStandard;
    for (std::optional<WalkedFrame> frame = second; frame; frame = walker.next()) {
        if (frames % MpegStream::SeekStride == 0)
            stream.seekPoints.push_back(frame->offset);
        ++frames;
        stream.end = frame->offset + static_cast<std::int64_t>(frame->size);
        standard = standard && keepsStandardRate(frame->header);
    }
    if (walker.readFailed())
        return readError();
    stream.audioFrames = frames;
    stream.standard = standard;
    return probe;
}

namespace {

// Where a walk to audio frame `index` begins, and the index of the frame
// there (-1: the header frame).
struct WalkStart {
    std::int64_t from = 0;
    std::int64_t seen = 0;
};

WalkStart walkStartFor(const MpegStream& stream, std::int64_t index)
{
    WalkStart start{stream.start, stream.vbr ? -1 : 0};
    if (!stream.seekPoints.empty()) {
        const auto point = static_cast<std::size_t>(std::min<std::int64_t>(
            index / MpegStream::SeekStride, static_cast<std::int64_t>(stream.seekPoints.size()) - 1));
        start.from = stream.seekPoints[point];
        start.seen = static_cast<std::int64_t>(point) * MpegStream::SeekStride;
    }
    return start;
}

}  // namespace

std::optional<FrameRun> audioFrameRun(File& file, const MpegStream& stream, std::int64_t first, std::int64_t count,
                                      std::span<std::byte> buffer)
{
    const WalkStart start = walkStartFor(stream, first);
    std::int64_t seen = start.seen;
    FrameWalker walker(file, start.from, stream.end, buffer);
    FrameRun run;
    run.end = stream.end;
    while (const std::optional<WalkedFrame> frame = walker.next()) {
        if (seen >= first + count) {
            run.end = frame->offset;
            break;
        }
        if (seen >= first) {
            const std::span<const std::byte> bytes = walker.frameBytes();
            run.frames.push_back({frame->offset, frame->header, std::vector<std::byte>(bytes.begin(), bytes.end())});
        }
        ++seen;
    }
    if (walker.readFailed())
        return std::nullopt;
    return run;
}

std::int64_t audioFrameOffset(File& file, const MpegStream& stream, std::int64_t index, std::span<std::byte> buffer)
{
    const WalkStart start = walkStartFor(stream, index);
    std::int64_t seen = start.seen;
    FrameWalker walker(file, start.from, stream.end, buffer);
    while (const std::optional<WalkedFrame> frame = walker.next()) {
        if (seen == index)
            return frame->offset;
        ++seen;
    }
    return walker.readFailed() ? -1 : stream.end;
}

std::vector<std::byte> firstFrameBytes(File& file, std::int64_t start, std::int64_t end)
{
    std::vector<std::byte> bytes(std::min<std::int64_t>(static_cast<std::int64_t>(mpeg::MaxFrameSize), std::max<std::int64_t>(0, end - start)));
    const std::int64_t read = file.readAt(start, bytes.data(), bytes.size());
    if (read < static_cast<std::int64_t>(mpeg::FrameHeaderSize))
        return {};
    const std::optional<FrameHeader> header = parseFrameHeader(std::span<const std::byte>(bytes).first(mpeg::FrameHeaderSize));
    if (!header || !isWalkableLayer3(*header) || static_cast<std::int64_t>(header->frameSize()) > read)
        return {};
    bytes.resize(header->frameSize());
    return bytes;
}

namespace {

// Walks the frames of [start, end): the header frame, where there is one,
// then the audio frames, whose offsets and CRC are taken when `forHeader`.
std::optional<AudioFrameTotals> walkAudioFrames(File& file, std::int64_t start, std::int64_t end,
                                                std::span<std::byte> buffer, bool hasHeaderFrame, bool forHeader)
{
    FrameWalker walker(file, start, end, buffer);
    AudioFrameTotals totals;
    bool headerFrameSeen = !hasHeaderFrame;
    int firstRate = 0;
    while (const std::optional<WalkedFrame> frame = walker.next()) {
        totals.end = frame->offset + static_cast<std::int64_t>(frame->size);
        if (!headerFrameSeen) {
            headerFrameSeen = true;
            totals.audioStart = totals.end;
            continue;
        }
        if (++totals.frames == 1)
            firstRate = frame->header.bitrateKbps;
        totals.variableRate = totals.variableRate || frame->header.bitrateKbps != firstRate;
        if (forHeader) {
            totals.offsets.push_back(frame->offset);
            totals.musicCrc = lameCrc(walker.frameBytes(), totals.musicCrc);
        }
    }
    if (walker.readFailed())
        return std::nullopt;
    return totals;
}

// A part that ends inside its header frame holds no audio frame, yet the
// header's fields that it does hold would claim the whole stream's: they
// get the part's own figures (no frames, its bytes).
bool rewriteCutShortHeader(File& file, std::int64_t start, std::int64_t end, GapsChange gaps)
{
    std::vector<std::byte> bytes(static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(mpeg::MaxFrameSize), std::max<std::int64_t>(0, end - start))));
    const std::int64_t read = file.readAt(start, bytes.data(), bytes.size());
    if (read < static_cast<std::int64_t>(mpeg::FrameHeaderSize))
        return read >= 0;
    bytes.resize(static_cast<std::size_t>(read));
    const std::optional<FrameHeader> header = parseFrameHeader(std::span<const std::byte>(bytes).first(mpeg::FrameHeaderSize));
    if (!header || !isWalkableLayer3(*header) || header->frameSize() <= bytes.size())
        return true;
    // Read as a whole frame whose missing bytes are zero; only what the
    // part holds is written back.
    std::vector<std::byte> frame = bytes;
    frame.resize(header->frameSize(), std::byte{0});
    std::optional<VbrHeader> vbr = readVbrHeader(frame, *header);
    if (!vbr || vbr->kind == VbrHeader::Kind::Vbri)
        return true;
    vbr->delay = gaps.delay.value_or(vbr->delay);
    vbr->padding = gaps.padding.value_or(vbr->padding);
    StreamTotals totals;
    totals.bytes = static_cast<std::uint32_t>(bytes.size());
    totals.delay = vbr->delay;
    totals.padding = vbr->padding;
    rewriteVbrHeader(frame, *vbr, totals);
    return file.seek(start) && file.write(frame.data(), bytes.size());
}

}  // namespace

std::optional<MpegStream> rewriteInfoHeader(File& file, std::int64_t start, std::int64_t end, GapsChange gaps,
                                            std::span<std::byte> buffer, bool measureAlways, RateMarker marker,
                                            const FrameTally* tally)
{
    std::vector<std::byte> headerFrame = firstFrameBytes(file, start, end);
    if (headerFrame.empty()) {
        if (!rewriteCutShortHeader(file, start, end, gaps))
            return std::nullopt;
        return MpegStream{};
    }
    MpegStream stream;
    stream.first = *parseFrameHeader(headerFrame);
    stream.start = start;
    stream.vbr = readVbrHeader(headerFrame, stream.first);
    const bool rewrites = stream.hasInfoHeader();
    if (!rewrites && !measureAlways)
        return stream;
    if (stream.vbr) {
        stream.vbr->delay = gaps.delay.value_or(stream.vbr->delay);
        stream.vbr->padding = gaps.padding.value_or(stream.vbr->padding);
    }

    std::optional<AudioFrameTotals> walked = rewrites && tally ? tally->finish(end) : std::nullopt;
    if (!walked)
        walked = walkAudioFrames(file, start, end, buffer, stream.vbr.has_value(), rewrites);
    if (!walked)
        return std::nullopt;
    stream.audioStart = walked->audioStart;
    stream.end = walked->end;
    stream.audioFrames = walked->frames;
    if (!rewrites)
        return stream;

    StreamTotals totals;
    totals.frames = static_cast<std::uint32_t>(stream.audioFrames);
    totals.bytes = static_cast<std::uint32_t>(stream.end - stream.start);
    totals.delay = stream.delay();
    totals.padding = stream.padding();
    totals.musicCrc = walked->musicCrc;
    totals.variableRate = walked->variableRate && marker == RateMarker::FollowsFrames;
    // Entry i: where the frame at i per cent of the playing time begins, as
    // a share of 256 of the stream's bytes.
    const std::vector<std::int64_t>& offsets = walked->offsets;
    const std::int64_t bytes = std::max<std::int64_t>(1, stream.end - stream.start);
    for (std::size_t i = 0; i < xing::TocSize; ++i) {
        const std::int64_t offset = offsets.empty() ? stream.start : offsets[i * offsets.size() / xing::TocSize];
        totals.toc[i] = static_cast<std::uint8_t>(
            std::min<std::int64_t>(xing::TocMaxEntry, (offset - stream.start) * xing::TocScale / bytes));
    }
    rewriteVbrHeader(headerFrame, *stream.vbr, totals);
    if (!file.seek(stream.start) || !file.write(headerFrame.data(), headerFrame.size()))
        return std::nullopt;
    return stream;
}

}  // namespace kelbrin
