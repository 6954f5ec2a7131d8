#include "files/overwriterecord.h"

#include "files/file.h"
#include "files/filesystem.h"
#include "files/temporaryname.h"

#include <atomic>
#include <cstring>
#include <optional>
#include <string_view>

namespace kelbrin {

namespace {

constexpr std::string_view RecordStart = "kelbrin overwrite record 1\n";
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

std::optional<std::vector<Overwrite>> parse(const std::vector<std::byte>& bytes)
{
    Reader reader(bytes);
    if (!reader.literal(RecordStart))
        return std::nullopt;
    const auto count = reader.number();
    if (!count)
        return std::nullopt;
    std::vector<Overwrite> files;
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
        files.push_back(std::move(file));
    }
    if (!reader.literal(RecordEnd) || !reader.atEnd())
        return std::nullopt;
    return files;
}

bool giveBack(const std::filesystem::path& folder, const Overwrite& overwrite)
{
    const std::filesystem::path path = folder / pathFromUtf8(overwrite.name);
    File file = File::open(path, File::Mode::ReadWrite);
    if (!file.isOpen())
        return !isExistingFile(path);
    const std::int64_t length = file.size();
    if (length != overwrite.oldLength && length != overwrite.newLength)
        return true;
    for (const Overwrite::Piece& piece : overwrite.oldPieces)
        if (!file.seek(piece.offset) || !file.write(piece.bytes.data(), piece.bytes.size()))
            return false;
    return file.resize(overwrite.oldLength) && file.flush() && file.close();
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

bool recoverOverwriteRecord(const std::filesystem::path& folder, const std::string& name)
{
    // Another computer's process numbers mean nothing here: its records wait
    // for a listing there.
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || !isOverwriteRecordName(name) || !parsed->madeHere())
        return false;
    const std::filesystem::path path = folder / pathFromUtf8(name);
    File held = takeAbandoned(path, parsed->process);
    if (!held.isOpen())
        return false;
    const auto bytes = readWhole(held);
    if (!bytes)
        return false;
    bool allBack = true;
    if (const auto files = parse(*bytes))
        for (const Overwrite& file : *files)
            allBack = giveBack(folder, file) && allBack;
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
