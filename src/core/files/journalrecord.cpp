// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/journalrecord.h"

#include "files/digest.h"
#include "files/olderjournals.h"
#include "files/pathpieces.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <limits>
#include <utility>

namespace kelbrin {

namespace {

// The journal is text, one entry a line, with names and old bytes written
// as their length, a colon and the bytes themselves, so that they may hold
// any byte, spaces and line ends included. Each section ends in "end":
// further changes of the group are appended as sections of their own.
constexpr std::string_view FirstLine = "kelbrin journal 1\n";
// The line break is part of the mark, so a section cut off after "end" but before its last byte
// doesn't count as whole.
constexpr std::string_view SectionEnd = "end\n";
// Reader::word compares only the start of the text, so no line word may be the start of another
// one. Among the present ones none is, which is why readSection may test them in any order.
constexpr std::string_view CommandWord = "command";
constexpr std::string_view GrowthWord = "grow";
constexpr std::string_view RenameWord = "rename";
constexpr std::string_view PairWord = "pair";
// An overwrite line, then a line for each piece of old bytes and one for
// each run of new bytes.
constexpr std::string_view OverwriteWord = "overwrite";
constexpr std::string_view OldBytesWord = "old";
constexpr std::string_view NewBytesWord = "new";
constexpr char LengthEnd = ':';

// How the commands are named in a journal; a name this version does not
// know (one of a later version) is recovered all the same.
struct CommandName {
    JournalCommand command;
    std::string_view word;
};
// Looked up in both directions: by command when a section is rendered, by word when one is read.
// Unnamed has no row, so a record without a command gets no command line at all.
constexpr std::array CommandNames{
    CommandName{JournalCommand::SetTag, "set-tag"},
    CommandName{JournalCommand::RemoveExcl, "remove-excl"},
    CommandName{JournalCommand::RemoveExclExcls, "remove-exclexcls"},
    CommandName{JournalCommand::Cut, "cut"},
};

// An appended piece is a tag: anything much larger is not one of ours, and
// its recovery would read it whole.
constexpr std::int64_t LargestGrowth = 1LL << 20;

// How much of each end of a file its fingerprint reads.
constexpr std::size_t FingerprintEnd = 4096;

// Writes the form that Reader::bytes takes apart: the name "a b" becomes " 3:a b", and an empty
// one " 0:", which still counts as a field.
void appendBytes(std::string& text, std::string_view bytes)
{
    text += ' ';
    text += std::to_string(bytes.size());
    text += LengthEnd;
    text += bytes;
}

// The view borrows the vector's bytes and holds only as long as the vector stays unchanged.
std::string_view asText(const std::vector<std::byte>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The leading space is what Reader::number insists on, and it also keeps neighbouring numbers
// apart.
template <typename Number>
void appendNumber(std::string& text, Number number)
{
    text += ' ';
    text += std::to_string(number);
}

// Takes the text apart from the front; each successful step removes what it matched. A failed
// word() or number() removes nothing, so another form can be tried in its place. A failed bytes()
// may already have removed the length, so its callers give up the section. It holds a view only:
// the text must outlive the reader.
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
    bool lineEnd() { return word("\n"); }
    bool atEnd() const { return text_.empty(); }
    template <typename Number>
    bool number(Number& value)
    {
        if (!text_.starts_with(' '))
            return false;
        // from_chars skips no white space itself, so the one space is stepped over here. It
        // refuses a value too large for the type, and a minus sign where the type is unsigned.
        const char* from = text_.data() + 1;
        const auto [end, error] = std::from_chars(from, text_.data() + text_.size(), value);
        if (error != std::errc() || end == from)
            return false;
        // Counted from the start of the text, so that the space goes too: of " 42\n" three bytes
        // are removed and the line end stays.
        text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
        return true;
    }
    bool bytes(std::string& value)
    {
        std::size_t length = 0;
        // The length is compared with what remains behind the colon, before anything is copied:
        // "5:abc" fails as three bytes are left, and an absurd length allocates nothing.
        if (!number(length) || !word(std::string_view(&LengthEnd, 1)) || length > text_.size())
            return false;
        value = std::string(text_.substr(0, length));
        text_.remove_prefix(length);
        return true;
    }

private:
    std::string_view text_;
};

// An unknown word gives Unnamed and not a failure, so the other entries of the section still
// count.
JournalCommand commandNamed(std::string_view word)
{
    const auto known = std::find_if(CommandNames.begin(), CommandNames.end(),
                                    [word](const CommandName& name) { return name.word == word; });
    return known == CommandNames.end() ? JournalCommand::Unnamed : known->command;
}

void renderEntries(std::string& text, const JournalRecord& record)
{
    const auto named = std::find_if(CommandNames.begin(), CommandNames.end(),
                                    [&record](const CommandName& name) { return name.command == record.command; });
    if (named != CommandNames.end()) {
        text += CommandWord;
        appendBytes(text, named->word);
        text += '\n';
    }
    for (const JournalRecord::Growth& growth : record.growths) {
        text += GrowthWord;
        appendBytes(text, growth.name);
        appendNumber(text, growth.oldSize);
        appendNumber(text, growth.newSize);
        // No count is written before the digests: the reader takes numbers until the line ends, so
        // they have to stay the last fields of the line.
        for (const std::uint64_t digest : growth.blockDigests)
            appendNumber(text, digest);
        text += '\n';
    }
    for (const JournalRecord::Rename& rename : record.renames) {
        text += RenameWord;
        appendBytes(text, rename.from);
        appendBytes(text, rename.to);
        text += '\n';
    }
    for (const JournalRecord::Pair& pair : record.pairs) {
        text += PairWord;
        appendBytes(text, pair.first);
        appendBytes(text, pair.kept);
        appendBytes(text, pair.second);
        appendNumber(text, pair.firstFingerprint);
        appendNumber(text, pair.secondFingerprint);
        text += '\n';
    }
    for (const Overwrite& overwrite : record.overwrites) {
        text += OverwriteWord;
        appendBytes(text, overwrite.name);
        appendNumber(text, overwrite.oldLength);
        appendNumber(text, overwrite.newLength);
        text += '\n';
        // The lines of old and new bytes don't repeat the file's name. They belong to the last
        // overwrite line before them, so nothing of another overwrite may come in between.
        for (const Overwrite::Piece& piece : overwrite.oldPieces) {
            text += OldBytesWord;
            appendNumber(text, piece.offset);
            appendBytes(text, asText(piece.bytes));
            text += '\n';
        }
        for (const Overwrite::Written& written : overwrite.written) {
            text += NewBytesWord;
            appendNumber(text, written.offset);
            appendNumber(text, written.size);
            for (const std::uint64_t digest : written.blockDigests)
                appendNumber(text, digest);
            text += '\n';
        }
    }
    // Written last, so that a section whose writing stopped early lacks its end and readSection
    // refuses it.
    text += SectionEnd;
}

bool readGrowth(Reader& reader, JournalRecord& record)
{
    JournalRecord::Growth growth;
    // The order of the checks matters: once the old size is known not to be negative and the new
    // one to be larger, their difference can't overflow. Growing from 100 to 100 is refused,
    // growing by 1048576 bytes is accepted, by one more is not.
    if (!reader.bytes(growth.name) || !reader.number(growth.oldSize) || !reader.number(growth.newSize)
        || growth.oldSize < 0 || growth.newSize <= growth.oldSize || growth.newSize - growth.oldSize > LargestGrowth)
        return false;
    // Ends at the line break, where number() fails without removing anything; readSection then
    // finds the line end in its place.
    for (std::uint64_t digest = 0; reader.number(digest);)
        growth.blockDigests.push_back(digest);
    const std::size_t blocks = blocksReached(growth.oldSize, growth.newSize - growth.oldSize);
    // One digest passes for any number of blocks, as that is the older form covering the whole
    // piece. Any other count must match the blocks reached exactly.
    if (growth.blockDigests.size() != blocks && growth.blockDigests.size() != 1)
        return false;
    record.growths.push_back(std::move(growth));
    return true;
}

// The two lengths are not compared with each other: an overwrite may shorten the file, lengthen it
// or leave its length, and either length may be zero.
bool readOverwrite(Reader& reader, JournalRecord& record)
{
    Overwrite overwrite;
    if (!reader.bytes(overwrite.name) || !reader.number(overwrite.oldLength) || !reader.number(overwrite.newLength)
        || overwrite.oldLength < 0 || overwrite.newLength < 0)
        return false;
    record.overwrites.push_back(std::move(overwrite));
    return true;
}

bool readOldBytes(Reader& reader, JournalRecord& record)
{
    Overwrite::Piece piece;
    std::string bytes;
    // An old line before any overwrite line of the same section has no file to belong to and is
    // refused. The last check is written as a subtraction so that it can't overflow itself; past
    // it, offset plus size fits in 64 bits.
    if (record.overwrites.empty() || !reader.number(piece.offset) || !reader.bytes(bytes) || piece.offset < 0
        || piece.offset > std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(bytes.size()))
        return false;
    const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
    piece.bytes.assign(data, data + bytes.size());
    record.overwrites.back().oldPieces.push_back(std::move(piece));
    return true;
}

bool readNewBytes(Reader& reader, JournalRecord& record)
{
    Overwrite::Written written;
    // A negative size has to be ruled out before the subtraction, which would overflow with one.
    if (record.overwrites.empty() || !reader.number(written.offset) || !reader.number(written.size)
        || written.offset < 0 || written.size < 0 || written.offset > std::numeric_limits<std::int64_t>::max() - written.size)
        return false;
    for (std::uint64_t digest = 0; reader.number(digest);)
        written.blockDigests.push_back(digest);
    // Stricter than for a growth: a single digest is not accepted in place of one for each block.
    if (written.blockDigests.size() != blocksReached(written.offset, written.size))
        return false;
    record.overwrites.back().written.push_back(std::move(written));
    return true;
}

// One section, up to its end; false where it is not whole.
bool readSection(Reader& reader, JournalRecord& section)
{
    // Entries go into `section` as they are read, even one whose line then proves broken. After a
    // false result its contents are worthless and the caller must drop them.
    while (!reader.word(SectionEnd)) {
        // Stays false for a line that begins with none of the known words, so such a line makes
        // the whole section fail.
        bool read = false;
        if (reader.word(CommandWord)) {
            std::string word;
            read = reader.bytes(word);
            section.command = commandNamed(word);
        } else if (reader.word(GrowthWord)) {
            read = readGrowth(reader, section);
        } else if (reader.word(RenameWord)) {
            JournalRecord::Rename rename;
            read = reader.bytes(rename.from) && reader.bytes(rename.to);
            section.renames.push_back(std::move(rename));
        } else if (reader.word(PairWord)) {
            JournalRecord::Pair pair;
            read = reader.bytes(pair.first) && reader.bytes(pair.kept) && reader.bytes(pair.second)
                && reader.number(pair.firstFingerprint) && reader.number(pair.secondFingerprint);
            section.pairs.push_back(std::move(pair));
        } else if (reader.word(OverwriteWord)) {
            read = readOverwrite(reader, section);
        } else if (reader.word(OldBytesWord)) {
            read = readOldBytes(reader, section);
        } else if (reader.word(NewBytesWord)) {
            read = readNewBytes(reader, section);
        }
        // Nothing may follow the last field: a rename line with a number behind its two names is
        // refused.
        if (!read || !reader.lineEnd())
            return false;
    }
    return true;
}

// Every name is one of the journal's folder, or the journal is none of ours.
bool namesStayInFolder(const JournalRecord& record)
{
    const auto inFolder = [](std::string_view name) { return isNameInFolder(name); };
    const auto emptyOrInFolder = [](std::string_view name) { return name.empty() || isNameInFolder(name); };
    return std::all_of(record.growths.begin(), record.growths.end(),
                       [&](const JournalRecord::Growth& growth) { return inFolder(growth.name); })
        && std::all_of(record.renames.begin(), record.renames.end(),
                       [&](const JournalRecord::Rename& rename) { return inFolder(rename.from) && inFolder(rename.to); })
        && std::all_of(record.pairs.begin(), record.pairs.end(),
                       [&](const JournalRecord::Pair& pair) {
                           // Only `kept` may be empty, for a pair whose first name was free.
                           return inFolder(pair.first) && emptyOrInFolder(pair.kept) && inFolder(pair.second);
                       })
        && std::all_of(record.overwrites.begin(), record.overwrites.end(),
                       [&](const Overwrite& overwrite) { return inFolder(overwrite.name); });
}

template <typename Entry>
void moveInto(std::vector<Entry>& to, std::vector<Entry>& from)
{
    // The entries left in `from` are moved-from but still counted, so the source has to be reset
    // before it is filled again.
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

// Describes the pieces as they would stand in the file once written: offset, size and the digests
// of the blocks, one result for each piece and in the same order, without the bytes themselves.
std::vector<Overwrite::Written> writtenAs(const std::vector<Overwrite::Piece>& pieces)
{
    std::vector<Overwrite::Written> written;
    for (const Overwrite::Piece& piece : pieces) {
        written.push_back({piece.offset, static_cast<std::int64_t>(piece.bytes.size()),
                           blockDigestsOf(piece.offset, piece.bytes.data(), piece.bytes.size())});
    }
    return written;
}

// The first command that has a name stays, whatever later sections say. The entries go behind
// those already here, so the order in which they were announced is kept.
void JournalRecord::add(JournalRecord&& more)
{
    if (command == JournalCommand::Unnamed)
        command = more.command;
    moveInto(growths, more.growths);
    moveInto(renames, more.renames);
    moveInto(pairs, more.pairs);
    moveInto(overwrites, more.overwrites);
}

std::string renderJournal(const JournalRecord& record)
{
    std::string text(FirstLine);
    renderEntries(text, record);
    return text;
}

// Leaves out the first line, as the text is put behind sections that already stand in a journal.
// With the first line in it, readSection would meet an unknown word there and stop.
std::string renderMore(const JournalRecord& record)
{
    std::string text;
    renderEntries(text, record);
    return text;
}

// Nullopt means that the text is no journal of a known form, or names something outside its
// folder. A record without entries means a journal that announces nothing whole, such as one cut
// off within its first section.
std::optional<JournalRecord> parseJournal(std::string_view bytes)
{
    Reader reader(bytes);
    JournalRecord record;
    if (reader.word(FirstLine)) {
        // Each section is read into a record of its own, so that the entries of one cut short
        // never reach the result. Reading stops at the first such section: of two whole ones and a
        // broken third, the first two count.
        JournalRecord section;
        while (!reader.atEnd() && readSection(reader, section)) {
            record.add(std::move(section));
            // Without this, the moved-from entries would be added once more with the next section.
            section = {};
        }
    } else if (reader.word(OlderIntentRecordStart)) {
        // Written whole or not at all: one section, and nothing behind it.
        if (!readSection(reader, record) || !reader.atEnd())
            return JournalRecord();
    } else if (std::optional<JournalRecord> older = parseOlderOverwriteRecord(bytes)) {
        record = std::move(*older);
    } else {
        return std::nullopt;
    }
    // Checked for all three forms. One name that leads out of the folder refuses the whole
    // journal, not just its own entry.
    if (!namesStayInFolder(record))
        return std::nullopt;
    return record;
}

// Digests the first 4096 bytes, then the last 4096, then the length. Pair lines keep the result on
// the disk, so a change to what is digested, or in which order, would no longer match the journals
// already written.
std::optional<std::uint64_t> fingerprintOf(File& file)
{
    const std::int64_t size = file.size();
    if (size < 0)
        return std::nullopt;
    std::array<std::byte, FingerprintEnd> piece{};
    const std::size_t head = static_cast<std::size_t>(std::min<std::int64_t>(size, FingerprintEnd));
    // A short read counts as a failure, so a file that shrinks meanwhile gets no fingerprint
    // rather than a wrong one.
    if (file.readAt(0, piece.data(), head) != static_cast<std::int64_t>(head))
        return std::nullopt;
    std::uint64_t digest = digestOf(piece.data(), head);
    // The ends may overlap: with 10000 bytes the tail starts at 5904, with 5000 at 904, within the
    // head. A file of 4096 bytes or fewer has its whole content digested twice.
    const std::int64_t tailAt = std::max<std::int64_t>(size - static_cast<std::int64_t>(FingerprintEnd), 0);
    const auto tail = static_cast<std::size_t>(size - tailAt);
    if (file.readAt(tailAt, piece.data(), tail) != static_cast<std::int64_t>(tail))
        return std::nullopt;
    digest = digestOn(digest, piece.data(), tail);
    // Digested as decimal text, so the result doesn't depend on how the machine lays out an
    // integer. The length tells apart files that differ only in how much lies between the same two
    // ends.
    const std::string length = std::to_string(size);
    return digestOn(digest, reinterpret_cast<const std::byte*>(length.data()), length.size());
}

}  // namespace kelbrin
