// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/carriedtags.h"

#include "texts/messages.h"

namespace kelbrin {

CarriedTags carriedTags(const LoadedStream& first, const StreamExtent& extent)
{
    CarriedTags tags;
    // A tag is File 1's only where it ends before the stream begins.
    if (first.leadingTagSize > 0 && first.leadingTagStart + first.leadingTagSize <= first.dataOffset)
        tags.id3v2 = {first.leadingTagStart, first.leadingTagSize};
    if (extent.tagSize > 0)
        tags.id3v1 = {extent.length - extent.tagSize, extent.tagSize};
    return tags;
}

EditOutcome copyRange(LoadedStream& input, ByteRange range, File& output, const EditOutput& shown,
                      std::span<std::byte> buffer, CopyMeter& meter)
{
    if (range.count <= 0)
        return {};
    if (!input.file.seek(range.from))
        return failed(messages::cannotBeOpened(input.name));
    const Copied copied = copyAfter({}, input.file, output, range.count, buffer, meter);
    if (EditOutcome outcome = copyOutcome(copied.result, input.name, shown); !outcome.succeeded())
        return outcome;
    // A file that shrank since it was measured would leave the tag cut short.
    if (copied.inputBytes != range.count)
        return failed(messages::cannotBeOpened(input.name));
    return {};
}

}  // namespace kelbrin
