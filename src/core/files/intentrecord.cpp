#include "files/intentrecord.h"

#include "files/filesystem.h"
#include "files/temporaryname.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <random>
#include <utility>

namespace kelbrin {

namespace {

constexpr std::string_view FirstLine = "kelbrin intent record 1\n";
constexpr std::string_view LastLine = "end\n";
constexpr std::string_view GrowthWord = "grow";
constexpr std::string_view RenameWord = "rename";
constexpr std::string_view PairWord = "pair";
constexpr char NameLengthEnd = ':';

// A record names at most a few thousand files; anything much larger is not
// one of ours.
constexpr std::int64_t LargestRecord = 64LL << 20;
constexpr int RecordNameAttempts = 16;

// FNV-1a, 64 bits.
constexpr std::uint64_t DigestStart = 0xcbf29ce484222325ULL;
constexpr std::uint64_t DigestFactor = 0x100000001b3ULL;
// How much of each end of a file its fingerprint reads.
constexpr std::size_t FingerprintEnd = 4096;

std::uint64_t digestOn(std::uint64_t digest, const std::byte* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        digest ^= static_cast<std::uint64_t>(data[i]);
        digest *= DigestFactor;
    }
    return digest;
}

// Names may hold any byte but the separator, spaces and line ends included:
// each is written as its length, a colon and its bytes.
void appendName(std::string& text, std::string_view name)
{
    text += ' ';
    text += std::to_string(name.size());
    text += NameLengthEnd;
    text += name;
}

template <typename Number>
void appendNumber(std::string& text, Number number)
{
    text += ' ';
    text += std::to_string(number);
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}
    bool word(std::string_view expected)
    {
        if (!text_.starts_with(expected))
            return false;
        text_.remove_prefix(expected.size());
        return true;
    }
    bool space() { return word(" "); }
    bool lineEnd() { return word("\n"); }
    bool atEnd() const { return text_.empty(); }
    template <typename Number>
    bool number(Number& value)
    {
        if (!space())
            return false;
        const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), value);
        if (error != std::errc())
            return false;
        text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
        return true;
    }
    bool name(std::string& value)
    {
        std::size_t length = 0;
        if (!number(length) || !word(std::string_view(&NameLengthEnd, 1)) || length > text_.size())
            return false;
        value = std::string(text_.substr(0, length));
        text_.remove_prefix(length);
        return true;
    }

private:
    std::string_view text_;
};

std::string randomPart()
{
    static std::random_device random;
    return std::to_string(random()) + std::to_string(random());
}

std::optional<std::int64_t> sizeOf(const std::filesystem::path& path)
{
    File file = File::open(path, File::Mode::Read);
    if (!file.isOpen())
        return std::nullopt;
    const std::int64_t size = file.size();
    return size < 0 ? std::nullopt : std::optional(size);
}

std::optional<std::uint64_t> fingerprintAt(const std::filesystem::path& path)
{
    File file = File::open(path, File::Mode::Read);
    return file.isOpen() ? fingerprintOf(file) : std::nullopt;
}

// A tail that did not reach the disk whole is cut off again; a file of any
// other length was changed by someone else since, and stays as it is.
void recoverGrowth(const std::filesystem::path& folder, const IntentRecord::Growth& growth)
{
    File file = File::open(folder / pathFromUtf8(growth.name), File::Mode::ReadWrite);
    const std::int64_t size = file.size();
    if (!file.isOpen() || size <= growth.oldSize || size > growth.newSize)
        return;
    if (size == growth.newSize) {
        std::vector<std::byte> tail(static_cast<std::size_t>(growth.newSize - growth.oldSize));
        if (file.readAt(growth.oldSize, tail.data(), tail.size()) == static_cast<std::int64_t>(tail.size())
            && digestOf(tail.data(), tail.size()) == growth.tailDigest)
            return;
    }
    if (file.resize(growth.oldSize))
        file.flush();
}

// The two windows of a rename that refuses to replace: an empty file that
// held the new name for it, with the file still at its old name; or, where
// the name was taken by a second link, both names on one file.
void recoverRename(const std::filesystem::path& folder, const IntentRecord::Rename& rename)
{
    const std::filesystem::path from = folder / pathFromUtf8(rename.from);
    const std::filesystem::path to = folder / pathFromUtf8(rename.to);
    if (!isExistingFile(from) || !isExistingFile(to))
        return;
    if (isSameFile(from, to))
        removeFile(from);
    else if (sizeOf(to) == std::int64_t{0})
        removeFile(to);
}

// The pair is kept when its second file took its name (the first did so
// before it); otherwise the earlier first file comes back, or a new first
// file without one goes. Where the earlier file was moved aside, the hidden
// name may hold only the empty file that took it; the earlier file is then
// still at its name.
void recoverPair(const std::filesystem::path& folder, const IntentRecord::Pair& pair)
{
    const std::filesystem::path first = folder / pathFromUtf8(pair.first);
    const std::filesystem::path second = folder / pathFromUtf8(pair.second);
    const std::filesystem::path kept = pair.kept.empty() ? std::filesystem::path() : folder / pathFromUtf8(pair.kept);
    const bool keptExists = !kept.empty() && isExistingFile(kept);
    if (fingerprintAt(second) == pair.secondFingerprint) {
        if (keptExists)
            removeFile(kept);
        return;
    }
    const bool firstIsNew = fingerprintAt(first) == pair.firstFingerprint;
    if (!keptExists) {
        if (pair.kept.empty() && firstIsNew)
            removeFile(first);
        return;
    }
    if (firstIsNew || !isExistingFile(first))
        renameReplacing(kept, first);
    else if (isSameFile(kept, first) || sizeOf(kept) == std::int64_t{0})
        removeFile(kept);
}

}  // namespace

std::string renderIntentRecord(const IntentRecord& record)
{
    std::string text(FirstLine);
    for (const IntentRecord::Growth& growth : record.growths) {
        text += GrowthWord;
        appendName(text, growth.name);
        appendNumber(text, growth.oldSize);
        appendNumber(text, growth.newSize);
        appendNumber(text, growth.tailDigest);
        text += '\n';
    }
    for (const IntentRecord::Rename& rename : record.renames) {
        text += RenameWord;
        appendName(text, rename.from);
        appendName(text, rename.to);
        text += '\n';
    }
    for (const IntentRecord::Pair& pair : record.pairs) {
        text += PairWord;
        appendName(text, pair.first);
        appendName(text, pair.kept);
        appendName(text, pair.second);
        appendNumber(text, pair.firstFingerprint);
        appendNumber(text, pair.secondFingerprint);
        text += '\n';
    }
    text += LastLine;
    return text;
}

std::optional<IntentRecord> parseIntentRecord(std::string_view text)
{
    Reader reader(text);
    if (!reader.word(FirstLine))
        return std::nullopt;
    IntentRecord record;
    while (!reader.word(LastLine)) {
        if (reader.word(GrowthWord)) {
            IntentRecord::Growth growth;
            if (!reader.name(growth.name) || !reader.number(growth.oldSize) || !reader.number(growth.newSize)
                || !reader.number(growth.tailDigest) || growth.oldSize < 0 || growth.newSize <= growth.oldSize)
                return std::nullopt;
            record.growths.push_back(std::move(growth));
        } else if (reader.word(RenameWord)) {
            IntentRecord::Rename rename;
            if (!reader.name(rename.from) || !reader.name(rename.to))
                return std::nullopt;
            record.renames.push_back(std::move(rename));
        } else if (reader.word(PairWord)) {
            IntentRecord::Pair pair;
            if (!reader.name(pair.first) || !reader.name(pair.kept) || !reader.name(pair.second)
                || !reader.number(pair.firstFingerprint) || !reader.number(pair.secondFingerprint))
                return std::nullopt;
            record.pairs.push_back(std::move(pair));
        } else {
            return std::nullopt;
        }
        if (!reader.lineEnd())
            return std::nullopt;
    }
    if (!reader.atEnd())
        return std::nullopt;
    return record;
}

std::uint64_t digestOf(const std::byte* data, std::size_t size) { return digestOn(DigestStart, data, size); }

std::optional<std::uint64_t> fingerprintOf(File& file)
{
    const std::int64_t size = file.size();
    if (size < 0)
        return std::nullopt;
    std::array<std::byte, FingerprintEnd> piece{};
    const std::size_t head = static_cast<std::size_t>(std::min<std::int64_t>(size, FingerprintEnd));
    if (file.readAt(0, piece.data(), head) != static_cast<std::int64_t>(head))
        return std::nullopt;
    std::uint64_t digest = digestOn(DigestStart, piece.data(), head);
    const std::int64_t tailAt = std::max<std::int64_t>(size - static_cast<std::int64_t>(FingerprintEnd), 0);
    const auto tail = static_cast<std::size_t>(size - tailAt);
    if (file.readAt(tailAt, piece.data(), tail) != static_cast<std::int64_t>(tail))
        return std::nullopt;
    digest = digestOn(digest, piece.data(), tail);
    const std::string length = std::to_string(size);
    return digestOn(digest, reinterpret_cast<const std::byte*>(length.data()), length.size());
}

WrittenIntent::WrittenIntent(WrittenIntent&& other) noexcept
    : file_(std::move(other.file_)), path_(std::exchange(other.path_, {}))
{
}

WrittenIntent& WrittenIntent::operator=(WrittenIntent&& other) noexcept
{
    if (this != &other) {
        finish();
        file_ = std::move(other.file_);
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

bool WrittenIntent::write(const std::filesystem::path& folder, const IntentRecord& record)
{
    finish();
    const std::string text = renderIntentRecord(record);
    for (int attempt = 0; attempt < RecordNameAttempts && !file_.isOpen(); ++attempt) {
        path_ = folder / pathFromUtf8(temporaryNameStart(currentProcess()) + std::string(IntentRecordMark) + randomPart());
        file_ = File::createNew(path_);
        if (!file_.isOpen() && isExistingFile(path_))
            continue;
        break;
    }
    if (!file_.isOpen()) {
        path_.clear();
        return false;
    }
    if (!file_.write(reinterpret_cast<const std::byte*>(text.data()), text.size()) || !file_.flush()
        || !flushFolder(folder)) {
        finish();
        return false;
    }
    return true;
}

void WrittenIntent::finish()
{
    if (path_.empty())
        return;
    // Closed first: some systems remove no file that is open.
    file_.close();
    removeFile(path_);
    path_.clear();
}

void WrittenIntent::leave()
{
    file_.close();
    path_.clear();
}

bool recoverIntentRecord(const std::filesystem::path& folder, const std::string& name)
{
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || !parsed->intentRecord || !parsed->madeHere())
        return false;
    const std::filesystem::path path = folder / pathFromUtf8(name);
    File held = takeAbandoned(path, parsed->process);
    if (!held.isOpen())
        return false;
    const std::int64_t size = held.size();
    if (size < 0 || size > LargestRecord)
        return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (held.readAt(0, reinterpret_cast<std::byte*>(text.data()), text.size()) != size)
        return false;
    if (const std::optional<IntentRecord> record = parseIntentRecord(text)) {
        for (const IntentRecord::Growth& growth : record->growths)
            recoverGrowth(folder, growth);
        for (const IntentRecord::Rename& rename : record->renames)
            recoverRename(folder, rename);
        for (const IntentRecord::Pair& pair : record->pairs)
            recoverPair(folder, pair);
        // What was put right must be on the disk before the record goes.
        if (!flushFolder(folder))
            return false;
    }
    held.close();
    return removeFile(path);
}

}  // namespace kelbrin
