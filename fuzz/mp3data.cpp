// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Locating the MP3 data of any file: a RIFF walk that never leaves the file
// and a stream search that stays within its window.
#include "formats/riff/mp3data.h"
#include "files/file.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto path = fuzz::workFolder() / "input";
    fuzz::writeFile(path, data, size);
    kelbrin::File file = kelbrin::File::open(path, kelbrin::File::Mode::Read);
    fuzz::check(file.isOpen(), "the input opens");
    const auto length = static_cast<std::int64_t>(size);
    kelbrin::FileHead head(file);
    const kelbrin::DataStart start = kelbrin::locateDataStart(head, length);
    using Kind = kelbrin::DataStart::Kind;
    fuzz::check(start.kind != Kind::ReadError, "a readable file reads");
    if (start.kind == Kind::Plain)
        fuzz::check(start.offset == 0, "plain data start at 0");

    // Behind a leading ID3v2 tag, for the editor and for extraction alike.
    for (const auto plain : {kelbrin::PlainStream::AtDataStart, kelbrin::PlainStream::Searched}) {
        const kelbrin::StreamStart stream = kelbrin::locateStream(head, length, plain);
        fuzz::check(stream.kind != kelbrin::StreamStart::Kind::ReadError, "a readable file reads");
        if (stream.kind != kelbrin::StreamStart::Kind::Found)
            continue;
        const std::int64_t behindTag = stream.dataStart + stream.leadingTagSize;
        fuzz::check(stream.leadingTagSize >= 0 && behindTag <= length, "the tag lies inside the file");
        fuzz::check(stream.sync >= behindTag && stream.sync < behindTag + kelbrin::StreamSearchWindow,
                    "the stream starts behind the tag, within the window");
        if (stream.leadingTagSize > 0)
            fuzz::check(std::string_view(reinterpret_cast<const char*>(data) + stream.dataStart, 3) == "ID3",
                        "a tag begins with its identifier");
    }
    if (start.kind != Kind::Wrapped)
        return 0;
    fuzz::check(start.offset >= 20 && start.offset <= length, "the data chunk lies inside the file");
    fuzz::check(size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == "RIFF", "wrapped means RIFF");
    const std::int64_t sync = kelbrin::findStandardSync(head, start.offset);
    fuzz::check(sync != kelbrin::SyncReadError, "the search reads");
    if (sync >= 0) {
        fuzz::check(sync >= start.offset && sync < start.offset + kelbrin::StreamSearchWindow, "sync in the window");
        fuzz::check(sync + 3 <= length && data[sync] == 0xFF && data[sync + 1] == 0xFB && data[sync + 2] == 0x90,
                    "the sync is there");
    }
    return 0;
}
