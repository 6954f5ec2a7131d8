// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/olderjournals.h"

#include "files/digest.h"

#include <cstring>
#include <limits>

namespace kelbrin {

namespace {

// Records of the first kind hold no digests of the new bytes.
constexpr std::string_view FirstKindStart = "kelbrin overwrite record 1\n";
constexpr std::string_view SecondKindStart = "kelbrin overwrite record 2\n";
constexpr std::string_view RecordEnd = "end\n";
// Numbers are 8 bytes, least significant first; bytes and names follow
// their length.
constexpr std::size_t NumberSize = 8;

// A cursor over the record. Each read checks what is left before it moves on, so position_ never
// passes the end and the subtractions below cannot wrap.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint64_t> number()
    {
        if (bytes_.size() - position_ < NumberSize)
            return std::nullopt;
        std::uint64_t value = 0;
        // The bytes 2C 01 and six zeros give 0x2C + (0x01 << 8) = 300. Without the cast to
        // unsigned char, a byte from 0x80 up could be negative and would set the higher bits too.
        for (std::size_t i = 0; i < NumberSize; ++i)
            value |= std::uint64_t{static_cast<unsigned char>(bytes_[position_ + i])} << (8 * i);
        position_ += NumberSize;
        return value;
    }
    std::optional<std::string_view> bytes()
    {
        const auto size = number();
        // The length is compared with what is left, not added to position_, where a huge value
        // would wrap round and pass.
        if (!size || *size > bytes_.size() - position_)
            return std::nullopt;
        const std::string_view piece = bytes_.substr(position_, static_cast<std::size_t>(*size));
        position_ += piece.size();
        return piece;
    }
    bool literal(std::string_view text)
    {
        if (!bytes_.substr(position_).starts_with(text))
            return false;
        position_ += text.size();
        return true;
    }
    bool atEnd() const { return position_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

bool readWritten(Reader& reader, Overwrite& file)
{
    const auto count = reader.number();
    if (!count)
        return false;
    for (std::uint64_t w = 0; w < *count; ++w) {
        const auto offset = reader.number();
        const auto size = reader.number();
        const auto digests = reader.number();
        // Numbers are stored unsigned: one from 2^63 up turns negative here and is refused. The
        // end of the range is tested by subtraction, as offset + size could itself overflow. The
        // digest count must equal the blocks the range reaches, so each block has its own digest.
        if (!offset || !size || !digests || static_cast<std::int64_t>(*offset) < 0
            || static_cast<std::int64_t>(*size) < 0
            || static_cast<std::int64_t>(*offset) > std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(*size)
            || blocksReached(static_cast<std::int64_t>(*offset), static_cast<std::int64_t>(*size)) != *digests)
            return false;
        Overwrite::Written written{static_cast<std::int64_t>(*offset), static_cast<std::int64_t>(*size), {}};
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

// Reads one file's entry and adds it to the record only when it is whole. The first kind ends
// after the old pieces; the second goes on with the written ranges.
bool readFile(Reader& reader, bool knowsWritten, JournalRecord& record)
{
    Overwrite file;
    const auto name = reader.bytes();
    const auto oldLength = reader.number();
    const auto newLength = reader.number();
    const auto pieces = reader.number();
    // All four reads come before this test: one missing value refuses the file, whatever the reads
    // after it gave.
    if (!name || !oldLength || !newLength || !pieces || static_cast<std::int64_t>(*oldLength) < 0
        || static_cast<std::int64_t>(*newLength) < 0)
        return false;
    file.name = std::string(*name);
    file.oldLength = static_cast<std::int64_t>(*oldLength);
    file.newLength = static_cast<std::int64_t>(*newLength);
    file.judgedByLength = !knowsWritten;
    // Nothing is reserved from the count. Each turn must find its own bytes, so a count too large
    // for the record ends the loop where the data run out.
    for (std::uint64_t p = 0; p < *pieces; ++p) {
        const auto offset = reader.number();
        const auto bytes = reader.bytes();
        if (!offset || !bytes || static_cast<std::int64_t>(*offset) < 0
            || static_cast<std::int64_t>(*offset) > std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(bytes->size()))
            return false;
        const auto* data = reinterpret_cast<const std::byte*>(bytes->data());
        // The piece is copied, since the reader's view lasts only as long as the caller's bytes.
        file.oldPieces.push_back({static_cast<std::int64_t>(*offset), std::vector<std::byte>(data, data + bytes->size())});
    }
    if (knowsWritten && !readWritten(reader, file))
        return false;
    record.overwrites.push_back(std::move(file));
    return true;
}

}  // namespace

std::optional<JournalRecord> parseOlderOverwriteRecord(std::string_view bytes)
{
    Reader reader(bytes);
    bool knowsWritten = true;
    // A literal that does not match leaves the reader where it was, so the second start is tried
    // at the same place.
    if (reader.literal(FirstKindStart))
        knowsWritten = false;
    else if (!reader.literal(SecondKindStart))
        return std::nullopt;
    JournalRecord record;
    const auto count = reader.number();
    if (!count)
        return JournalRecord();
    // Files already read are given up with the broken one: the caller gets the whole list or an
    // empty record.
    for (std::uint64_t i = 0; i < *count; ++i)
        if (!readFile(reader, knowsWritten, record))
            return JournalRecord();
    // The end mark must also be the last thing in the record; bytes after it make the result empty
    // too.
    if (!reader.literal(RecordEnd) || !reader.atEnd())
        return JournalRecord();
    return record;
}

}  // namespace kelbrin
