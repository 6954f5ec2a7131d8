// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/inplacetags.h"

#include "files/failurereason.h"
#include "texts/messages.h"

#include <algorithm>

namespace kelbrin {

namespace {

// Stops at the first piece that fails, so a false result can leave earlier pieces written;
// writeInPlaceTags answers it with giveBack.
bool writePieces(File& file, const std::vector<Overwrite::Piece>& pieces)
{
    return std::all_of(pieces.begin(), pieces.end(), [&file](const Overwrite::Piece& piece) {
        return file.seek(piece.offset) && file.write(piece.bytes.data(), piece.bytes.size());
    });
}

// As far as the disk still takes it.
void giveBack(InPlaceTag& tag)
{
    writePieces(tag.file, tag.old.oldPieces);
    // An ID3v1 record appended to a file that had none has no old piece, so only this cut removes
    // it.
    tag.file.resize(tag.old.oldLength);
    tag.file.flush();
}

FileOutcome cannotTag(const InPlaceTag& tag, const FailureReason& reason)
{
    return FileOutcome::failed(messages::withReason(messages::cannotTag(tag.old.name), reason), reason.code);
}

}  // namespace

std::vector<Overwrite::Piece> changedPiece(std::int64_t base, std::span<const std::byte> before,
                                           std::span<const std::byte> after)
{
    // Equal bytes between two changes are written too: 1 2 3 4 5 against 1 9 3 8 5 gives from 1
    // and to 4, hence the piece 9 3 8 at base + 1.
    const auto first = std::mismatch(before.begin(), before.end(), after.begin());
    // Equal spans must leave here: from would be their size and to 0, and the unsigned to - from
    // would wrap.
    if (first.first == before.end())
        return {};
    const auto last = std::mismatch(before.rbegin(), before.rend(), after.rbegin());
    const auto from = static_cast<std::size_t>(first.first - before.begin());
    const auto to = static_cast<std::size_t>(before.rend() - last.first);
    const auto piece = after.subspan(from, to - from);
    return {{base + static_cast<std::int64_t>(from), std::vector<std::byte>(piece.begin(), piece.end())}};
}

std::vector<FileOutcome> writeInPlaceTags(std::vector<InPlaceTag>& tags, Journal& journal)
{
    std::vector<FileOutcome> failures;
    if (tags.empty())
        return failures;
    JournalRecord olds;
    olds.command = JournalCommand::SetTag;
    for (const InPlaceTag& tag : tags) {
        olds.overwrites.push_back(tag.old);
        olds.overwrites.back().written = writtenAs(tag.newPieces);
    }
    // No file is touched before this succeeds, so a failure here fails every tag with nothing to
    // give back.
    if (!journal.add(tags.front().folder, olds)) {
        const FailureReason reason = systemFailureReason();
        for (const InPlaceTag& tag : tags)
            failures.push_back(cannotTag(tag, reason));
        return failures;
    }
    std::vector<bool> failed(tags.size(), false);
    const auto fail = [&](std::size_t i) {
        // Taken before giveBack, whose own file calls could replace the system's last error.
        const FailureReason reason = systemFailureReason();
        giveBack(tags[i]);
        failures.push_back(cannotTag(tags[i], reason));
        failed[i] = true;
    };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (!writePieces(tags[i].file, tags[i].newPieces))
            fail(i);
    }
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (!failed[i] && !tags[i].file.flush())
            fail(i);
    // A failed close is only reported; the new bytes were flushed by then and stay.
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (!failed[i] && !tags[i].file.close())
            failures.push_back(cannotTag(tags[i], systemFailureReason()));
    return failures;
}

}  // namespace kelbrin
