// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/mpeg/infoframe.h"

#include "formats/mpeg/frameheader.h"
#include "formats/mpeg/reservoir.h"
#include "formats/mpeg/vbrheader.h"

#include <algorithm>
#include <cstring>

namespace kelbrin {

namespace {

// Takes a model frame's header, works out where the Info marker and LAME extension would lie,
// picks a bit rate whose frame holds both, and writes the markers and flags into a zero-filled
// frame. A short or unparsable model, or no fitting bit rate, gives an empty vector.
constexpr char InfoMarker[] = "Info";
// Decoders honour the delay and padding fields behind this signature.
constexpr char LameSignature[] = "LAME";
constexpr std::size_t SignatureSize = 4;
constexpr std::uint32_t AllFields = xing::FramesFlag | xing::BytesFlag | xing::TocFlag | xing::QualityFlag;
// Holds only while AllFields sets all four flags: each field left out would shift the LAME
// extension.
constexpr std::size_t FieldsSize = 3 * xing::FieldSize + xing::TocSize;

}  // namespace

std::vector<std::byte> newInfoFrame(std::span<const std::byte> model)
{
    if (model.size() < mpeg::FrameHeaderSize)
        return {};
    std::optional<FrameHeader> header = parseFrameHeader(model);
    if (!header)
        return {};
    header->hasCrc = false;
    const std::size_t marker = header->sideInfoEnd();
    const std::size_t lame = marker + xing::MarkerSize + xing::FlagsSize + FieldsSize;
    const unsigned index = bitrateIndexHolding(model, lame + xing::LameSize);
    if (index == 0)
        return {};
    std::vector<std::byte> frame = headerWithBitrate(model, index);
    // Parsed again because the frame size follows the new bit rate; the zero fill leaves the
    // figures at zero.
    frame.resize(parseFrameHeader(frame)->frameSize(), std::byte{0});
    std::memcpy(frame.data() + marker, InfoMarker, xing::MarkerSize);
    // Big-endian: the last byte is shifted by 0.
    for (std::size_t i = 0; i < xing::FlagsSize; ++i)
        frame[marker + xing::MarkerSize + i] =
            std::byte{static_cast<unsigned char>(AllFields >> (8 * (xing::FlagsSize - 1 - i)))};
    std::memcpy(frame.data() + lame, LameSignature, SignatureSize);
    return frame;
}

}  // namespace kelbrin
