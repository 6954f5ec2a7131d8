// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/streamoutput.h"

#include "files/file.h"
#include "formats/id3v1/id3v1.h"
#include "formats/riff/waveheader.h"

namespace kelbrin {

namespace {
// Completes an output whose stream is already written. Both finishers measure the file, leave its
// trailing tag out and have the info header rewritten for the bytes before it; the wrapped one
// then updates the wave header, which comes last because it draws on the stream that the rewrite
// returns. A separate reader takes the gaps from a stream's first frame.
constexpr auto HeaderSize = static_cast<std::int64_t>(wave::HeaderSize);
}  // namespace

bool finishStreamOutput(File& output, bool standard, GapsChange gaps, std::span<std::byte> buffer,
                        std::optional<std::int64_t> audioFrames)
{
    const std::int64_t length = output.size();
    if (length < HeaderSize)
        return false;
    std::int64_t tagSize = trailingTagSize(output, length);
    if (tagSize < 0)
        return false;
    // A tag that would begin inside the wave header is not one behind the stream, so its bytes
    // count as stream.
    if (length - tagSize < HeaderSize)
        tagSize = 0;
    std::optional<MpegStream> stream =
        rewriteInfoHeader(output, HeaderSize, length - tagSize, gaps, buffer, !standard && !audioFrames,
                          standard ? RateMarker::Kept : RateMarker::FollowsFrames);
    if (!stream)
        return false;
    // The caller's count fills in only where no header frame states one.
    if (audioFrames && !stream->hasInfoHeader())
        stream->audioFrames = *audioFrames;
    // Without a sample rate there is no format to state, so such a stream is handled like the
    // standard one.
    if (standard || stream->first.sampleRate == 0)
        return UpdateWaveHeader(output);
    // Frames counted as they were written were not walked again: the data
    // chunk holds them alone.
    const std::int64_t frameBytes =
        stream->end > stream->start ? stream->end - stream->start : length - tagSize - HeaderSize;
    const WaveFormat format{stream->first.sampleRate, stream->first.channels(), stream->playingSamples(),
                            stream->first.frameSize(), frameBytes};
    return UpdateWaveHeader(output, &format);
}

bool finishMp3Output(File& output, std::int64_t start, GapsChange gaps, std::span<std::byte> buffer, RateMarker marker,
                     const FrameTally* tally)
{
    const std::int64_t length = output.size();
    if (length < 0)
        return false;
    const std::int64_t tagSize = trailingTagSize(output, length);
    if (tagSize < 0)
        return false;
    return rewriteInfoHeader(output, start, length - tagSize, gaps, buffer, false, marker, tally).has_value();
}

StreamGaps gapsOf(File& file, std::int64_t start, std::int64_t end)
{
    const std::vector<std::byte> frame = firstFrameBytes(file, start, end);
    // No frame and a frame without a header both give zeros, so callers cannot tell them apart.
    if (frame.empty())
        return {};
    const std::optional<VbrHeader> vbr = readVbrHeader(frame, *parseFrameHeader(frame));
    if (!vbr)
        return {};
    return {vbr->delay, vbr->padding};
}

}  // namespace kelbrin
