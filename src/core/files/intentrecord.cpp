// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/intentrecord.h"

#include "files/filesystem.h"
#include "files/pathpieces.h"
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

// How much of each end of a file its fingerprint reads.
constexpr std::size_t FingerprintEnd = 4096;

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

// What a file of a record was found as: as the group left it (or about to
// be), or changed by something else since.
enum class Found { AsLeft, ChangedSince };

bool isZeros(const std::byte* data, std::size_t size)
{
    return std::all_of(data, data + size, [](std::byte b) { return b == std::byte{0}; });
}

// A tail that did not reach the disk whole (its length, or blocks of zeros
// where its bytes should be) is cut off again; a file of another length, or
// whose tail holds other bytes, was changed by something else since and
// stays as it is.
Found recoverGrowth(const std::filesystem::path& folder, const IntentRecord::Growth& growth)
{
    // Never through a link that someone put there since: a record is a file
    // that others may have written.
    const std::filesystem::path path = folder / pathFromUtf8(growth.name);
    File file = File::openNotFollowing(path, File::Mode::ReadWrite);
    if (!file.isOpen())
        return isLinkName(path) ? Found::ChangedSince : Found::AsLeft;
    const std::int64_t size = file.size();
    if (size == growth.oldSize)
        return Found::AsLeft;
    if (size < growth.oldSize || !isLengthBetween(size, growth.oldSize, growth.newSize))
        return Found::ChangedSince;
    std::vector<std::byte> tail(static_cast<std::size_t>(size - growth.oldSize));
    if (file.readAt(growth.oldSize, tail.data(), tail.size()) != static_cast<std::int64_t>(tail.size()))
        return Found::AsLeft;
    // One digest for a piece that reaches several blocks: the piece is one
    // block, as records of earlier versions saw it.
    const bool byBlock = growth.blockDigests.size() == blocksReached(growth.oldSize, growth.newSize - growth.oldSize);
    bool whole = size == growth.newSize;
    std::size_t block = 0;
    for (std::int64_t at = growth.oldSize; at < size; ++block) {
        const std::int64_t end = byBlock ? blockEnd(at, growth.newSize) : growth.newSize;
        const std::byte* data = tail.data() + (at - growth.oldSize);
        const auto length = static_cast<std::size_t>(std::min(end, size) - at);
        at = end;
        if (end <= size && digestOf(data, length) == growth.blockDigests[block])
            continue;
        if (!isZeros(data, length))
            return Found::ChangedSince;
        whole = false;
    }
    if (!whole && file.resize(growth.oldSize))
        file.flush();
    return Found::AsLeft;
}

// The two windows of a rename that refuses to replace: an empty file that
// held the new name for it, with the file still at its old name; or, where
// the name was taken by a second link, both names on one file. Two files of
// those names otherwise are not what the rename left.
Found recoverRename(const std::filesystem::path& folder, const IntentRecord::Rename& rename)
{
    const std::filesystem::path from = folder / pathFromUtf8(rename.from);
    const std::filesystem::path to = folder / pathFromUtf8(rename.to);
    if (!isExistingFile(from) || !isExistingFile(to))
        return Found::AsLeft;
    if (isSameFile(from, to))
        removeFile(from);
    else if (sizeOf(to) == std::int64_t{0})
        removeFile(to);
    else
        return Found::ChangedSince;
    return Found::AsLeft;
}

// The pair is kept when its second file took its name (the first did so
// before it); otherwise the earlier first file comes back, or a new first
// file without one goes. Where the earlier file was moved aside, the hidden
// name may hold only the empty file that took it; the earlier file is then
// still at its name. A first file that is neither the new one nor the
// earlier one was written since: it stays, and the earlier one stays aside.
Found recoverPair(const std::filesystem::path& folder, const IntentRecord::Pair& pair)
{
    const std::filesystem::path first = folder / pathFromUtf8(pair.first);
    const std::filesystem::path second = folder / pathFromUtf8(pair.second);
    const std::filesystem::path kept = pair.kept.empty() ? std::filesystem::path() : folder / pathFromUtf8(pair.kept);
    const bool keptExists = !kept.empty() && isExistingFile(kept);
    if (fingerprintAt(second) == pair.secondFingerprint) {
        if (keptExists)
            removeFile(kept);
        return Found::AsLeft;
    }
    const bool firstIsNew = fingerprintAt(first) == pair.firstFingerprint;
    if (!keptExists) {
        if (pair.kept.empty() && firstIsNew)
            removeFile(first);
        return Found::AsLeft;
    }
    if (firstIsNew || !isExistingFile(first))
        renameReplacing(kept, first);
    else if (isSameFile(kept, first) || sizeOf(kept) == std::int64_t{0})
        removeFile(kept);
    else
        return Found::ChangedSince;
    return Found::AsLeft;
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
        for (const std::uint64_t digest : growth.blockDigests)
            appendNumber(text, digest);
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
                || growth.oldSize < 0 || growth.newSize <= growth.oldSize)
                return std::nullopt;
            for (std::uint64_t digest = 0; reader.number(digest);)
                growth.blockDigests.push_back(digest);
            const std::size_t blocks = blocksReached(growth.oldSize, growth.newSize - growth.oldSize);
            if (growth.blockDigests.size() != blocks && growth.blockDigests.size() != 1)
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
    // Every name is one of the record's folder, or the record is none of ours.
    const auto inFolder = [](std::string_view name) { return name.empty() || isNameInFolder(name); };
    for (const IntentRecord::Growth& growth : record.growths)
        if (!isNameInFolder(growth.name))
            return std::nullopt;
    for (const IntentRecord::Rename& rename : record.renames)
        if (!isNameInFolder(rename.from) || !isNameInFolder(rename.to))
            return std::nullopt;
    for (const IntentRecord::Pair& pair : record.pairs)
        if (!isNameInFolder(pair.first) || !inFolder(pair.kept) || !isNameInFolder(pair.second))
            return std::nullopt;
    return record;
}

std::optional<std::uint64_t> fingerprintOf(File& file)
{
    const std::int64_t size = file.size();
    if (size < 0)
        return std::nullopt;
    std::array<std::byte, FingerprintEnd> piece{};
    const std::size_t head = static_cast<std::size_t>(std::min<std::int64_t>(size, FingerprintEnd));
    if (file.readAt(0, piece.data(), head) != static_cast<std::int64_t>(head))
        return std::nullopt;
    std::uint64_t digest = digestOf(piece.data(), head);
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

bool recoverIntentRecord(const std::filesystem::path& folder, const std::string& name,
                         std::vector<std::string>& changedSince)
{
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    if (!parsed || !parsed->intentRecord || !parsed->madeHere())
        return false;
    const std::filesystem::path path = folder / pathFromUtf8(name);
    File held = takeAbandoned(path, *parsed);
    if (!held.isOpen())
        return false;
    const std::int64_t size = held.size();
    if (size < 0 || size > LargestRecord)
        return false;
    std::string text(static_cast<std::size_t>(size), '\0');
    if (held.readAt(0, reinterpret_cast<std::byte*>(text.data()), text.size()) != size)
        return false;
    if (const std::optional<IntentRecord> record = parseIntentRecord(text)) {
        const auto note = [&changedSince](Found found, const std::string& name) {
            if (found == Found::ChangedSince)
                changedSince.push_back(name);
        };
        for (const IntentRecord::Growth& growth : record->growths)
            note(recoverGrowth(folder, growth), growth.name);
        for (const IntentRecord::Rename& rename : record->renames)
            note(recoverRename(folder, rename), rename.from);
        for (const IntentRecord::Pair& pair : record->pairs)
            note(recoverPair(folder, pair), pair.first);
        // What was put right must be on the disk before the record goes.
        if (!flushFolder(folder))
            return false;
    }
    held.close();
    return removeFile(path);
}

}  // namespace kelbrin
