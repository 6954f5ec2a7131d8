// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Locating the MP3 data of any file: a RIFF walk that never leaves the file,
// stream searches that stay within their reach, and a description of the rest.
#include "formats/content/filecontent.h"
#include "formats/riff/mp3data.h"
#include "files/file.h"
#include "fuzzfile.h"

// The input goes through a real file because the locating functions read by way of a FileHead on
// an open File. The fuzzer's own bytes stay at hand as the reference, so offsets found in the file
// can be checked directly against data. One FileHead serves all the searches in turn.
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

    // Behind the ID3v2 tags and junk for every command that reads a stream,
    // behind one leading tag for extraction.
    struct Search {
        kelbrin::StreamStart (*locate)(kelbrin::FileHead&, std::int64_t);
        std::int64_t reach;
    };
    // The two searches start at different places: one behind all the ID3v2 tags, the other behind
    // a single leading tag. The loop tells them apart by their reach alone, so the two reach
    // constants must differ for the right starting point to be chosen.
    for (const Search search : {Search{kelbrin::locateStream, kelbrin::FrameSearchReach},
                                Search{kelbrin::locateExtractedStream, kelbrin::StreamSearchWindow}}) {
        const kelbrin::StreamStart stream = search.locate(head, length);
        fuzz::check(stream.kind != kelbrin::StreamStart::Kind::ReadError, "a readable file reads");
        // Finding no stream is a valid result for arbitrary bytes; only a read error fails the
        // run.
        if (stream.kind != kelbrin::StreamStart::Kind::Found)
            continue;
        const std::int64_t behindTag = stream.dataStart + stream.leadingTagSize;
        fuzz::check(stream.leadingTagSize >= 0 && behindTag <= length, "the tag lies inside the file");
        const std::int64_t behindTags = kelbrin::behindId3v2Tags(head, stream.dataStart, length);
        const std::int64_t searchFrom = search.reach == kelbrin::FrameSearchReach ? behindTags : behindTag;
        // The sync may equal the file's length, so a found stream does not promise that a byte can
        // be read there.
        fuzz::check(stream.sync >= searchFrom && stream.sync <= length
                        && (stream.sync < searchFrom + search.reach || stream.sync == searchFrom),
                    "the stream starts behind the tags, within the search's reach");
        if (stream.leadingTagSize > 0)
            fuzz::check(std::string_view(reinterpret_cast<const char*>(data) + stream.dataStart, 3) == "ID3",
                        "a tag begins with its identifier");
    }
    // Whatever the file holds, it can be told.
    fuzz::check(kelbrin::describeContent(head, length).kind != kelbrin::FileContent::Kind::ReadError,
                "a readable file is described");
    if (start.kind != Kind::Wrapped)
        return 0;
    // The least offset is 12 bytes of RIFF header plus 8 of the data chunk's own header, 20 in
    // all. An offset equal to the length is an empty data chunk at the file's end.
    fuzz::check(start.offset >= 20 && start.offset <= length, "the data chunk lies inside the file");
    fuzz::check(size >= 4 && std::string_view(reinterpret_cast<const char*>(data), 4) == "RIFF", "wrapped means RIFF");
    const std::int64_t sync = kelbrin::findStandardSync(head, start.offset);
    fuzz::check(sync != kelbrin::SyncReadError, "the search reads");
    if (sync >= 0) {
        fuzz::check(sync >= start.offset && sync < start.offset + kelbrin::StreamSearchWindow, "sync in the window");
        // The length test has to come first: it keeps the three byte reads inside the input.
        fuzz::check(sync + 3 <= length && data[sync] == 0xFF && data[sync + 1] == 0xFB && data[sync + 2] == 0x90,
                    "the sync is there");
    }
    return 0;
}
