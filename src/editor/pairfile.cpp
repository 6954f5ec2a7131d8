/*
 * Opens a file, finds where its MPEG stream begins, checks that the stream opens with the exact
 * standard frame bytes, and works out the playing time from the bytes between that start and a
 * trailing tag. loadPairFile runs these steps in order, because each one needs the length or
 * offset found before it. The first failure ends the load with a message and no PairFile: failed
 * I/O is reported as a file that cannot be opened, wrong content as one that is not standard.
 */
#include "editor/pairfile.h"

#include "batch/messages.h"
#include "container/id3v1.h"
#include "container/mp3data.h"
#include "container/waveheader.h"
#include "files/filesystem.h"

#include <algorithm>
#include <array>

namespace kelbrin {

namespace {

// Shorter files cannot hold a standard stream worth editing.
constexpr std::int64_t MinimumFileSize = StreamSearchWindow;

PairFileLoad refused(std::string error) { return {std::nullopt, std::move(error)}; }

// Where the standard stream of a file begins: 0 for a plain file, the first
// sync within the data chunk's opening bytes for a RIFF file.
struct StreamStart {
    enum class Kind { Found, Missing, ReadError };
    Kind kind = Kind::Missing;
    std::int64_t offset = 0;
};

StreamStart locateStream(File& file, std::int64_t length)
{
    using Kind = StreamStart::Kind;
    FileHead head(file);
    const DataStart start = locateDataStart(head, length);
    // Only Wrapped goes on to the search. A plain file is taken to start at 0 without looking, so
    // checkFrameStart alone decides whether a frame really stands there.
    switch (start.kind) {
    case DataStart::Kind::Plain:
        return {Kind::Found, 0};
    case DataStart::Kind::ReadError:
        return {Kind::ReadError, 0};
    case DataStart::Kind::NotMpeg:
        return {Kind::Missing, 0};
    case DataStart::Kind::Wrapped:
        break;
    }
    const std::int64_t sync = findStandardSync(head, start.offset);
    if (sync == SyncReadError)
        return {Kind::ReadError, 0};
    if (sync == SyncNotFound)
        return {Kind::Missing, 0};
    return {Kind::Found, sync};
}

enum class FrameCheck { Standard, NotStandard, ReadError };

// All six bytes count: a padded first frame (FF FB 92) is not standard.
FrameCheck checkFrameStart(File& file, std::int64_t offset)
{
    std::array<std::byte, StandardFrameStartSize> bytes{};
    if (!file.seek(offset))
        return FrameCheck::ReadError;
    const std::int64_t count = file.readFully(bytes.data(), bytes.size());
    if (count < 0)
        return FrameCheck::ReadError;
    // A file that ends inside the six bytes reads short and leaves zeros in the array, so the
    // count is tested along with the bytes.
    return count == static_cast<std::int64_t>(bytes.size()) && bytes == StandardFrameStart
        ? FrameCheck::Standard
        : FrameCheck::NotStandard;
}

}  // namespace

std::int64_t StreamExtent::dataBytes(std::int64_t dataOffset) const
{
    return std::max<std::int64_t>(0, length - tagSize - dataOffset);
}

// With a length of 1000, a 128-byte tag and a stream at 900, the tag would begin at 872, before
// the stream. tagSize then becomes 0 and dataBytes(900) gives 100 instead of 0.
StreamExtent measureStream(File& file, std::int64_t dataOffset)
{
    StreamExtent extent;
    extent.length = file.size();
    if (extent.length < 0)
        return extent;
    extent.tagSize = trailingTagSize(file, extent.length);
    if (extent.tagSize < 0)
        return extent;
    // A "TAG" that begins before the stream belongs to the container, not
    // to a tag behind the stream.
    if (extent.length - extent.tagSize < dataOffset)
        extent.tagSize = 0;
    // Set only once both the length and the tag have been read, so callers must test it before
    // they use the numbers.
    extent.readable = true;
    return extent;
}

PairFileLoad loadPairFile(const std::filesystem::path& folder, const std::string& name)
{
    PairFile loaded;
    loaded.name = name;
    loaded.path = folder / pathFromUtf8(name);
    loaded.file = File::open(loaded.path, File::Mode::Read);
    if (!loaded.file.isOpen())
        return refused(messages::cannotBeOpened(name));

    const std::int64_t length = loaded.file.size();
    if (length < 0)
        return refused(messages::cannotBeOpened(name));
    if (length < MinimumFileSize)
        return refused(messages::emptyOrNotStandardMp3(name));

    const StreamStart start = locateStream(loaded.file, length);
    switch (start.kind) {
    case StreamStart::Kind::ReadError:
        return refused(messages::cannotBeOpened(name));
    case StreamStart::Kind::Missing:
        return refused(messages::notStandardMp3(name));
    case StreamStart::Kind::Found:
        break;
    }
    switch (checkFrameStart(loaded.file, start.offset)) {
    case FrameCheck::ReadError:
        return refused(messages::cannotBeOpened(name));
    case FrameCheck::NotStandard:
        return refused(messages::notStandardMp3(name));
    case FrameCheck::Standard:
        break;
    }
    loaded.dataOffset = start.offset;

    const StreamExtent extent = measureStream(loaded.file, loaded.dataOffset);
    if (!extent.readable)
        return refused(messages::cannotBeOpened(name));
    // A fixed number of bytes per millisecond turns size into time without walking the frames.
    // Bytes before the offset and the trailing tag do not count.
    loaded.milliseconds = extent.dataBytes(loaded.dataOffset) / StandardBytesPerMillisecond;
    // The file moves out still open. checkFrameStart has shifted its position, so whoever reads it
    // next must seek first.
    return {std::move(loaded), {}};
}

}  // namespace kelbrin
