// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/overwriterecord.h"

#include "files/digest.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/pathpieces.h"
#include "files/temporaryname.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

namespace kelbrin {

namespace {

// Records of the first kind hold no digests of the new bytes: their files
// are judged by their length alone.
constexpr std::string_view FirstKindStart = "kelbrin overwrite record 1\n";
constexpr std::string_view RecordStart = "kelbrin overwrite record 2\n";
constexpr std::string_view RecordEnd = "end\n";
constexpr std::size_t NumberSize = 8;

// Several commands of one process may each hold a record of their own; a
// name left by an ended process of the same number is passed over.
std::atomic<std::uint64_t> nextRecordNumber{0};
constexpr int RecordNameAttempts = 16;
// The dash that ends a hidden name's process and computer part.
constexpr char NameEnd = '-';

void putNumber(std::vector<std::byte>& out, std::uint64_t value)
{
    for (std::size_t i = 0; i < NumberSize; ++i)
        out.push_back(std::byte(static_cast<unsigned char>(value >> (8 * i))));
}

void putBytes(std::vector<std::byte>& out, const void* data, std::size_t size)
{
    putNumber(out, size);
    const auto* bytes = static_cast<const std::byte*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

std::vector<std::byte> render(const std::vector<Overwrite>& files)
{
    std::vector<std::byte> out;
    const auto* start = reinterpret_cast<const std::byte*>(RecordStart.data());
    out.insert(out.end(), start, start + RecordStart.size());
    putNumber(out, files.size());
    for (const Overwrite& file : files) {
        putBytes(out, file.name.data(), file.name.size());
        putNumber(out, static_cast<std::uint64_t>(file.oldLength));
        putNumber(out, static_cast<std::uint64_t>(file.newLength));
        putNumber(out, file.oldPieces.size());
        for (const Overwrite::Piece& piece : file.oldPieces) {
            putNumber(out, static_cast<std::uint64_t>(piece.offset));
            putBytes(out, piece.bytes.data(), piece.bytes.size());
        }
        putNumber(out, file.written.size());
        for (const Overwrite::Written& written : file.written) {
            putNumber(out, static_cast<std::uint64_t>(written.offset));
            putNumber(out, static_cast<std::uint64_t>(written.size));
            putNumber(out, written.blockDigests.size());
            for (const std::uint64_t digest : written.blockDigests)
                putNumber(out, digest);
        }
    }
    const auto* end = reinterpret_cast<const std::byte*>(RecordEnd.data());
    out.insert(out.end(), end, end + RecordEnd.size());
    return out;
}

class Reader {
public:
    explicit Reader(const std::vector<std::byte>& bytes) : bytes_(bytes) {}

    std::optional<std::uint64_t> number()
    {
        if (bytes_.size() - position_ < NumberSize)
            return std::nullopt;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < NumberSize; ++i)
            value |= std::to_integer<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
        position_ += NumberSize;
        return value;
    }
    bool bytes(std::vector<std::byte>& out)
    {
        const auto size = number();
        if (!size || *size > bytes_.size() - position_)
            return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + *size));
        position_ += *size;
        return true;
    }
    bool literal(std::string_view text)
    {
        if (bytes_.size() - position_ < text.size() || std::memcmp(bytes_.data() + position_, text.data(), text.size()) != 0)
            return false;
        position_ += text.size();
        return true;
    }
    bool atEnd() const { return position_ == bytes_.size(); }

private:
    const std::vector<std::byte>& bytes_;
    std::size_t position_ = 0;
};

bool readWritten(Reader& reader, Overwrite& file)
{
    const auto count = reader.number();
    if (!count)
        return false;
    for (std::uint64_t w = 0; w < *count; ++w) {
        Overwrite::Written written;
        const auto offset = reader.number();
        const auto size = reader.number();
        const auto digests = reader.number();
        if (!offset || !size || !digests || static_cast<std::int64_t>(*size) < 0
            || blocksReached(static_cast<std::int64_t>(*offset), static_cast<std::int64_t>(*size)) != *digests)
            return false;
        written.offset = static_cast<std::int64_t>(*offset);
        written.size = static_cast<std::int64_t>(*size);
        for (std::uint64_t d = 0; d < *digests; ++d) {
            const auto digest = reader.number();
            if (!digest)
                return false;
            written.blockDigests.push_back(*digest);
        }
        file.written.push_back(std::move(written));
    }
    return true;
}

struct ParsedRecord {
    std::vector<Overwrite> files;
    // The record notes what was written, block by block.
    bool knowsWritten = true;
};

std::optional<ParsedRecord> parse(const std::vector<std::byte>& bytes)
{
    Reader reader(bytes);
    ParsedRecord record;
    if (reader.literal(FirstKindStart))
        record.knowsWritten = false;
    else if (!reader.literal(RecordStart))
        return std::nullopt;
    const auto count = reader.number();
    if (!count)
        return std::nullopt;
    for (std::uint64_t i = 0; i < *count; ++i) {
        Overwrite file;
        std::vector<std::byte> name;
        if (!reader.bytes(name))
            return std::nullopt;
        const auto oldLength = reader.number();
        const auto newLength = reader.number();
        const auto pieces = reader.number();
        if (!oldLength || !newLength || !pieces)
            return std::nullopt;
        file.name.assign(reinterpret_cast<const char*>(name.data()), name.size());
        // A name that leads out of the record's folder is none of ours.
        if (!isNameInFolder(file.name))
            return std::nullopt;
        file.oldLength = static_cast<std::int64_t>(*oldLength);
        file.newLength = static_cast<std::int64_t>(*newLength);
        for (std::uint64_t p = 0; p < *pieces; ++p) {
            Overwrite::Piece piece;
            const auto offset = reader.number();
            if (!offset || !reader.bytes(piece.bytes))
                return std::nullopt;
            piece.offset = static_cast<std::int64_t>(*offset);
            file.oldPieces.push_back(std::move(piece));
        }
        if (record.knowsWritten && !readWritten(reader, file))
            return std::nullopt;
        record.files.push_back(std::move(file));
    }
    if (!reader.literal(RecordEnd) || !reader.atEnd())
        return std::nullopt;
    return record;
}

// The bytes a block held before the write, where the record knows them all:
// those it kept, and zeros past the old end (where a write that grew the
// file left its new length on the disk without its bytes).
std::optional<std::vector<std::byte>> oldBytesOf(const Overwrite& overwrite, std::int64_t from, std::int64_t to)
{
    std::vector<std::byte> bytes(static_cast<std::size_t>(to - from), std::byte{0});
    std::int64_t known = std::max<std::int64_t>(to - std::max(from, overwrite.oldLength), 0);
    for (const Overwrite::Piece& piece : overwrite.oldPieces) {
        const std::int64_t start = std::max(from, piece.offset);
        const std::int64_t end = std::min(to, piece.offset + static_cast<std::int64_t>(piece.bytes.size()));
        if (start >= end)
            continue;
        std::memcpy(bytes.data() + (start - from), piece.bytes.data() + (start - piece.offset),
                    static_cast<std::size_t>(end - start));
        known += end - start;
    }
    if (known != to - from)
        return std::nullopt;
    return bytes;
}

enum class BlockCheck { OldOrNew, ChangedSince, Unreadable };

// Every block the write reached holds its old bytes or its new ones: the
// file is as before, as after, or torn between the two, and nothing else
// has written there since.
BlockCheck checkBlocks(File& file, std::int64_t length, const Overwrite& overwrite)
{
    std::vector<std::byte> found;
    for (const Overwrite::Written& written : overwrite.written) {
        const std::int64_t end = written.offset + written.size;
        std::size_t block = 0;
        for (std::int64_t from = written.offset; from < end; from = blockEnd(from, end), ++block) {
            const std::int64_t to = blockEnd(from, end);
            const std::int64_t present = std::min(to, length);
            if (present <= from)
                continue;
            found.resize(static_cast<std::size_t>(present - from));
            if (file.readAt(from, found.data(), found.size()) != present - from)
                return BlockCheck::Unreadable;
            if (present == to && digestOf(found.data(), found.size()) == written.blockDigests[block])
                continue;
            if (oldBytesOf(overwrite, from, present) != found)
                return BlockCheck::ChangedSince;
        }
    }
    return BlockCheck::OldOrNew;
}

enum class GiveBack { Done, ChangedSince, Failed };

GiveBack giveBack(const std::filesystem::path& folder, const Overwrite& overwrite, bool knowsWritten)
{
    const std::filesystem::path path = folder / pathFromUtf8(overwrite.name);
    // Names in a record lead to files in its folder only, never through a
    // link that someone put there since: a record is a file that others
    // may have written.
    File file = File::openNotFollowing(path, File::Mode::ReadWrite);
    if (!file.isOpen()) {
        if (isLinkName(path))
            return GiveBack::ChangedSince;
        return isExistingFile(path) ? GiveBack::Failed : GiveBack::Done;
    }
    const std::int64_t length = file.size();
    if (length < 0)
        return GiveBack::Failed;
    if (!isLengthBetween(length, overwrite.oldLength, overwrite.newLength))
        return GiveBack::ChangedSince;
    if (knowsWritten) {
        switch (checkBlocks(file, length, overwrite)) {
        case BlockCheck::OldOrNew: break;
        case BlockCheck::ChangedSince: return GiveBack::ChangedSince;
        case BlockCheck::Unreadable: return GiveBack::Failed;
        }
    }
    for (const Overwrite::Piece& piece : overwrite.oldPieces)
        if (!file.seek(piece.offset) || !file.write(piece.bytes.data(), piece.bytes.size()))
            return GiveBack::Failed;
    return file.resize(overwrite.oldLength) && file.flush() && file.close() ? GiveBack::Done : GiveBack::Failed;
}

std::optional<std::vector<std::byte>> readWhole(File& file)
{
    const std::int64_t size = file.size();
    if (size < 0)
        return std::nullopt;
    std::vector<std::byte> bytes(static_cast<std::size_t>(size));
    if (file.readAt(0, bytes.data(), bytes.size()) != size)
        return std::nullopt;
    return bytes;
}

}  // namespace

std::vector<Overwrite::Written> writtenAs(const std::vector<Overwrite::Piece>& pieces)
{
    std::vector<Overwrite::Written> written;
    for (const Overwrite::Piece& piece : pieces) {
        written.push_back({piece.offset, static_cast<std::int64_t>(piece.bytes.size()),
                           blockDigestsOf(piece.offset, piece.bytes.data(), piece.bytes.size())});
    }
    return written;
}

bool isOverwriteRecordName(std::string_view name)
{
    if (!parseTemporaryName(name))
        return false;
    const auto end = name.find(NameEnd, TemporaryNamePrefix.size());
    return end != std::string_view::npos && name.substr(end + 1).starts_with(OverwriteRecordMark);
}

bool OverwriteRecord::write(const std::filesystem::path& folder, const std::vector<Overwrite>& files)
{
    remove();
    const std::vector<std::byte> bytes = render(files);
    for (int attempt = 0; attempt < RecordNameAttempts && !file_.isOpen(); ++attempt) {
        path_ = folder / pathFromUtf8(temporaryNameStart(currentProcess()) + std::string(OverwriteRecordMark)
                                      + std::to_string(nextRecordNumber++));
        // Held open for as long as the record stands, so that no listing
        // takes it for one whose writer has ended.
        file_ = File::createNew(path_);
        if (!file_.isOpen() && !isExistingFile(path_))
            break;
    }
    if (!file_.isOpen()) {
        path_.clear();
        return false;
    }
    // A record cut short by a crash lacks its end, and is taken for none:
    // no file was touched before it was whole on the disk.
    if (!file_.write(bytes.data(), bytes.size()) || !file_.flush() || !flushFolder(folder)) {
        remove();
        return false;
    }
    return true;
}

void OverwriteRecord::remove()
{
    if (path_.empty())
        return;
    // Closed first: some systems remove no file that is open. Once gone from
    // the disk, no later listing undoes what was written.
    file_.close();
    if (removeFile(path_))
        flushFolder(path_.parent_path());
    path_.clear();
}

bool recoverOverwriteRecord(const std::filesystem::path& folder, const std::string& name,
                            std::vector<std::string>& changedSince)
{
    // Another computer's process numbers mean nothing here: its records wait
    // for a listing there.
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || !isOverwriteRecordName(name) || !parsed->madeHere())
        return false;
    const std::filesystem::path path = folder / pathFromUtf8(name);
    File held = takeAbandoned(path, *parsed);
    if (!held.isOpen())
        return false;
    const auto bytes = readWhole(held);
    if (!bytes)
        return false;
    bool allBack = true;
    if (const auto record = parse(*bytes)) {
        for (const Overwrite& file : record->files) {
            switch (giveBack(folder, file, record->knowsWritten)) {
            case GiveBack::Done: break;
            case GiveBack::ChangedSince: changedSince.push_back(file.name); break;
            case GiveBack::Failed: allBack = false; break;
            }
        }
    }
    // A file that could not be given back keeps its record for the next
    // listing.
    if (!allBack)
        return true;
    held.close();
    if (removeFile(path))
        flushFolder(folder);
    return true;
}

}  // namespace kelbrin
