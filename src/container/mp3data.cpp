/*
 * Finds where the stream of an MP3 file starts, at the beginning or inside the data chunk of a
 * RIFF wave file. FileHead reads the first bytes once on construction and answers later requests
 * from them, turning to the file for ranges it does not hold. Through it, locateDataStart walks
 * the chunks and returns a kind with an offset, and findStandardSync searches a short window from
 * a given position. Both report a failed read apart from a search that found nothing.
 */
#include "container/mp3data.h"

#include "container/waveheader.h"
#include "files/file.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kelbrin {

namespace {

constexpr char RiffIdentifier[] = "RIFF";
constexpr char WaveFormType[] = "WAVE";
constexpr char FormatChunkId[] = "fmt ";
constexpr char DataChunkId[] = "data";
constexpr std::size_t IdentifierSize = 4;
constexpr std::int64_t FormatTagSize = 2;

bool hasIdentifier(const std::byte* bytes, const char* identifier)
{
    // Compares four bytes, so the constant's terminating zero is left out and the space in "fmt "
    // counts.
    return std::memcmp(bytes, identifier, IdentifierSize) == 0;
}

std::uint32_t littleEndian32(const std::byte* bytes)
{
    std::uint32_t value = 0;
    // Starts at the highest byte: 24 08 00 00 builds up 0, 0, 0x08 and then 0x0824, which is 2084.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes[i]);
    return value;
}

bool readAt(FileHead& file, std::int64_t offset, std::byte* data, std::size_t size)
{
    // A short read counts as a failure too, so callers never interpret a partly filled buffer.
    return file.readAt(offset, data, size) == static_cast<std::int64_t>(size);
}

}  // namespace

FileHead::FileHead(File& file) : file_(file)
{
    // A failed read leaves the head empty: every request then goes to the
    // file, which reports the failure where it matters.
    count_ = std::max<std::int64_t>(0, file_.readAt(0, bytes_.data(), bytes_.size()));
}

std::int64_t FileHead::readAt(std::int64_t offset, std::byte* data, std::size_t size)
{
    // A range partly outside the head goes to the file whole: with 4096 bytes held, 8 bytes at
    // 4090 would end at 4098.
    if (offset < 0 || offset + static_cast<std::int64_t>(size) > count_)
        return file_.readAt(offset, data, size);
    std::copy_n(bytes_.begin() + offset, size, data);
    return static_cast<std::int64_t>(size);
}

DataStart locateDataStart(FileHead& file, std::int64_t length)
{
    using Kind = DataStart::Kind;
    std::array<std::byte, riff::FirstChunkOffset> riffHeader{};
    if (length < riff::FirstChunkOffset)
        return {Kind::Plain, 0};
    if (!readAt(file, 0, riffHeader.data(), riffHeader.size()))
        return {Kind::ReadError, 0};
    if (!hasIdentifier(riffHeader.data(), RiffIdentifier))
        return {Kind::Plain, 0};
    if (!hasIdentifier(riffHeader.data() + riff::FormTypeOffset, WaveFormType))
        return {Kind::NotMpeg, 0};

    std::int64_t chunk = riff::FirstChunkOffset;
    // Each step moves at least the 8 header bytes ahead, so chunks of size zero cannot stall the
    // walk. A chunk at 12 with size 30 has its payload at 20 and leads on to 50.
    while (chunk + riff::ChunkHeaderSize <= length) {
        std::array<std::byte, riff::ChunkHeaderSize> header{};
        if (!readAt(file, chunk, header.data(), header.size()))
            return {Kind::ReadError, 0};
        const std::int64_t payload = chunk + riff::ChunkHeaderSize;
        const std::int64_t size = littleEndian32(header.data() + IdentifierSize);
        if (hasIdentifier(header.data(), DataChunkId))
            return {Kind::Wrapped, payload};
        if (hasIdentifier(header.data(), FormatChunkId)) {
            std::array<std::byte, FormatTagSize> tag{};
            if (size < FormatTagSize || payload + FormatTagSize > length)
                return {Kind::NotMpeg, 0};
            if (!readAt(file, payload, tag.data(), tag.size()))
                return {Kind::ReadError, 0};
            const auto formatTag = static_cast<std::uint16_t>(
                std::to_integer<unsigned>(tag[0]) | std::to_integer<unsigned>(tag[1]) << 8);
            if (formatTag != wave::MpegLayer3FormatTag)
                return {Kind::NotMpeg, 0};
        }
        // Chunks of odd size are followed by a pad byte.
        chunk = payload + size + (size & 1);
    }
    return {Kind::NotMpeg, 0};
}

std::int64_t findStandardSync(FileHead& file, std::int64_t from)
{
    // Two bytes more than the window, so that a match at its last positions is seen whole.
    constexpr std::size_t ReadSize = StreamSearchWindow + StandardSyncSize - 1;
    std::array<std::byte, ReadSize> window{};
    // Fewer bytes than asked for are fine near the end of the file: the search stops at what was
    // read.
    const std::int64_t count = file.readAt(from, window.data(), window.size());
    if (count < 0)
        return SyncReadError;
    const auto end = window.begin() + count;
    const auto match = std::search(window.begin(), end, StandardFrameStart.begin(),
                                   StandardFrameStart.begin() + StandardSyncSize);
    if (match == end || match - window.begin() >= StreamSearchWindow)
        return SyncNotFound;
    return from + (match - window.begin());
}

}  // namespace kelbrin
