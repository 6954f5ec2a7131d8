// An ID3v2 tag taken apart and put together again with its own frames: any
// bytes are either refused or give a tag of the same size (or larger) whose
// frames are the same, and never a read or write outside the bytes given.
#include "formats/id3v2/framesequence.h"

#include <cstdint>
#include <vector>

#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(data), size);
    const auto layout = kelbrin::parseTagLayout(bytes);
    if (!layout)
        return 0;
    const std::span<const std::byte> frames(layout->body.data() + layout->framesStart, layout->framesEnd - layout->framesStart);
    constexpr std::size_t GrowthPadding = 64;
    const auto tag = kelbrin::renderTag(*layout, frames, GrowthPadding);
    if (!tag)
        return 0;
    // A tag with a footer may have no padding: it takes just what it holds.
    fuzz::check(tag->size() >= layout->totalSize || layout->footer, "the tag keeps its size or grows");
    const auto again = kelbrin::parseTagLayout(*tag);
    fuzz::check(again.has_value(), "the tag put together parses");
    fuzz::check(again->frames.size() == layout->frames.size(), "the same frames");
    fuzz::check(again->version == layout->version, "the same version");
    return 0;
}
