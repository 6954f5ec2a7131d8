// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/recovery.h"

#include "files/filesystem.h"
#include "files/journal.h"
#include "files/journalrecord.h"
#include "files/pathpieces.h"
#include "files/settleentry.h"
#include "files/temporaryname.h"

#include <optional>

namespace kelbrin {

namespace {

// A journal names at most a few thousand files with a few KiB each; a file
// much larger is not one of ours, and is not read whole.
constexpr std::int64_t LargestJournal = 1LL << 30;

// A journal of an ended run, held so that no other recovery takes it too.
struct TakenJournal {
    File held;
    std::filesystem::path path;
    std::optional<JournalRecord> record{};
    RecoveryReport::Run run{};
    // The entries whose files could not be settled: they stay for the next
    // recovery, the others do not come back.
    JournalRecord unsettled{};
};

std::optional<JournalRecord> readJournal(File& held)
{
    const std::int64_t size = held.size();
    if (size < 0 || size > LargestJournal)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (held.readAt(0, reinterpret_cast<std::byte*>(bytes.data()), bytes.size()) != size)
        return std::nullopt;
    return parseJournal(bytes);
}

template <typename Entry>
void note(TakenJournal& journal, RecoveryReport& report, const Settled& settled, const std::string& name,
          const Entry& entry, std::vector<Entry> JournalRecord::*entries)
{
    switch (settled.kind) {
    case Settled::Kind::AsLeft: break;
    case Settled::Kind::PutBack: journal.run.putBack.push_back(name); break;
    case Settled::Kind::Finished: journal.run.finished.push_back(name); break;
    case Settled::Kind::ChangedSince: report.leftAsTheyAre.push_back(name); break;
    case Settled::Kind::Failed:
        report.notPutBack.push_back({name, settled.reason});
        (journal.unsettled.*entries).push_back(entry);
        break;
    }
}

// A journal with files that could not be settled gives way to one of those
// files alone, under its own name (that of the ended run), so that the next
// recovery leaves the others as they are now. Where that cannot be done,
// the journal stays whole.
void keepUnsettled(const std::filesystem::path& folder, TakenJournal& journal)
{
    journal.unsettled.command = journal.run.command;
    Journal rest;
    if (rest.write(folder, journal.unsettled))
        rest.takeNameOf(journal.path);
}

}  // namespace

RecoveryReport recoverFolder(const std::filesystem::path& folder)
{
    RecoveryReport report;
    std::vector<std::string> temporaries;
    std::vector<TakenJournal> journals;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8FromPath(it->path().filename());
        // Another computer's process numbers mean nothing here: its journals
        // wait for a recovery there.
        const std::optional<TemporaryName> parsed = parseTemporaryName(name);
        if (!parsed || !parsed->madeHere())
            continue;
        if (!parsed->journal) {
            temporaries.push_back(std::move(name));
            continue;
        }
        const std::filesystem::path path = folder / pathFromUtf8(name);
        if (File held = takeAbandoned(path, *parsed); held.isOpen()) {
            TakenJournal taken{std::move(held), path};
            taken.record = readJournal(taken.held);
            if (taken.record)
                taken.run.command = taken.record->command;
            journals.push_back(std::move(taken));
        }
    }
    // Old bytes go back first, so that a file is whole again before
    // anything renames or removes it; a name kept aside is taken up by its
    // pair before the temporaries are judged on their own.
    for (TakenJournal& journal : journals)
        if (journal.record)
            for (const Overwrite& overwrite : journal.record->overwrites)
                note(journal, report, settleOverwrite(folder, overwrite), overwrite.name, overwrite,
                     &JournalRecord::overwrites);
    for (TakenJournal& journal : journals) {
        if (!journal.record)
            continue;
        for (const JournalRecord::Growth& growth : journal.record->growths)
            note(journal, report, settleGrowth(folder, growth), growth.name, growth, &JournalRecord::growths);
        for (const JournalRecord::Rename& rename : journal.record->renames)
            note(journal, report, settleRename(folder, rename), rename.from, rename, &JournalRecord::renames);
        for (const JournalRecord::Pair& pair : journal.record->pairs)
            note(journal, report, settlePair(folder, pair), pair.first, pair, &JournalRecord::pairs);
    }
    // What was put right must be on the disk before its journal goes.
    const bool settledOnDisk = journals.empty() || flushFolder(folder);
    bool removed = false;
    for (TakenJournal& journal : journals) {
        if (!journal.run.putBack.empty() || !journal.run.finished.empty())
            report.runs.push_back(journal.run);
        if (!settledOnDisk)
            continue;
        journal.held.close();
        if (!journal.unsettled.empty()) {
            keepUnsettled(folder, journal);
            continue;
        }
        // A journal cut short, or none of ours, holds nothing to settle:
        // its writer stopped before any change it would have announced.
        removed = removeFile(journal.path) || removed;
    }
    if (removed)
        flushFolder(folder);
    for (const std::string& name : temporaries)
        if (removeIfStaleTemporary(folder, name))
            ++report.removed;
    return report;
}

}  // namespace kelbrin
