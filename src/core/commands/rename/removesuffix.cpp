// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/rename/removesuffix.h"

#include "texts/messages.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/journal.h"
#include "commands/tag/nametext.h"

namespace kelbrin {

namespace {

// Renames every selected file, then flushes the folder once, so that the
// new names are on the disk before the command says they are done. Where
// the file system takes a new name by creating an empty file first, a
// program killed in that moment would leave the empty file: the renames are
// noted in a journal before the first one, so that a later recovery removes it.
class RemoveWork : public FileWork {
public:
    RemoveWork(BatchContext& context, std::string_view mark) : context_(context), mark_(mark) {}

    FileOutcome process(const std::string& name, Progress&) override
    {
        if (!planned_) {
            planned_ = true;
            // Where no journal can be written, the renames go on without it.
            if (const JournalRecord record = plannedRenames(); !record.empty())
                journal_.write(context_.folder, record);
        }
        // Planned again at its turn: an earlier rename of this run may have
        // freed or taken the new name since the journal was written.
        FileOutcome outcome = removeSuffix(context_.folder, name, mark_, context_.listedAs(name));
        if (outcome.succeeded() && withoutSuffix(name, mark_) != name)
            renamed_.push_back(name);
        return outcome;
    }

    std::vector<FileOutcome> settle(bool everything) override
    {
        std::vector<FileOutcome> failures;
        if (!everything || !planned_)
            return failures;
        // The files have their new names: a folder the disk cannot flush
        // leaves them so, and says that the disk has not confirmed them.
        if (!renamed_.empty() && !flushFolder(context_.folder)) {
            const FailureReason reason = systemFailureReason();
            for (const std::string& name : renamed_) {
                FileOutcome outcome = FileOutcome::notConfirmed(
                    messages::withReason(messages::renamedNotConfirmed(name), reason), reason.code);
                outcome.kind = FileOutcome::Kind::FailedAfterAll;
                failures.push_back(std::move(outcome));
            }
        }
        renamed_.clear();
        journal_.finish();
        return failures;
    }

private:
    // Renames onto names that nothing has: only those can leave an empty file.
    JournalRecord plannedRenames() const
    {
        JournalRecord record;
        record.command = mark_ == ExclMark ? JournalCommand::RemoveExcl : JournalCommand::RemoveExclExcls;
        for (const std::string& name : context_.names) {
            if (const SuffixRemovalPlan plan = planSuffixRemoval(context_.folder, name, mark_, context_.listedAs(name));
                plan.renames())
                record.renames.push_back({name, plan.newName});
        }
        return record;
    }

    BatchContext& context_;
    std::string_view mark_;
    bool planned_ = false;
    std::vector<std::string> renamed_;
    Journal journal_;
};

BatchResult runRemove(BatchContext& context, std::string_view mark)
{
    RemoveWork work(context, mark);
    return runBatch(context, work);
}

}  // namespace

std::string withoutSuffix(std::string_view fileName, std::string_view mark)
{
    NamePieces pieces = splitNameText(fileName);
    if (pieces.base.ends_with(mark))
        pieces.base.resize(pieces.base.size() - mark.size());
    return pieces.base + pieces.extension;
}

SuffixRemovalPlan planSuffixRemoval(const std::filesystem::path& folder, const std::string& name,
                                    std::string_view mark, const Listed& listed)
{
    SuffixRemovalPlan plan;
    plan.oldPath = folder / pathFromUtf8(name);
    const std::string oldName = fileNameText(plan.oldPath);
    const std::string newName = withoutSuffix(oldName, mark);
    if (newName == oldName) {
        plan.outcome = FileOutcome::unchanged();
        return plan;
    }
    const auto cannotRename = [&](const FailureReason& reason) {
        plan.outcome = FileOutcome::failed(messages::withReason(messages::cannotRename(name), reason), reason.code);
        return plan;
    };
    // A name that was nothing but the mark leaves no name to give the file;
    // and a folder that has taken the selected file's place since the
    // selection was made is not the user's to rename.
    if (newName.empty())
        return cannotRename(Reason::NoNameLeft);
    // A rename changes the name itself, never what a link leads to; but a
    // folder swapped for a link since the walk leads to other names.
    if (const std::optional<FileIdentity> now = identityOfName(plan.oldPath); listed && now && now != listed)
        return cannotRename(Reason::ChangedSinceListed);
    if (!isExistingFile(plan.oldPath)) {
        std::error_code error;
        return cannotRename(std::filesystem::exists(plan.oldPath, error) ? Reason::NotAFile : Reason::NoSuchFile);
    }
    const std::filesystem::path newPath = plan.oldPath.parent_path() / pathFromUtf8(newName);
    // A file of the new name is never replaced, though it may not be listed.
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(newPath, error)))
        return cannotRename(FailureReason::exists(newName));
    plan.newPath = newPath;
    plan.newName = newName;
    return plan;
}

FileOutcome removeSuffix(const std::filesystem::path& folder, const std::string& name, std::string_view mark,
                         const Listed& listed)
{
    const SuffixRemovalPlan plan = planSuffixRemoval(folder, name, mark, listed);
    if (!plan.renames())
        return plan.outcome;
    if (!renameWithoutReplacing(plan.oldPath, plan.newPath)) {
        const FailureReason systemReason = systemFailureReason();
        // The name may have been taken since the plan: say by whom.
        std::error_code error;
        const bool taken = std::filesystem::exists(std::filesystem::symlink_status(plan.newPath, error));
        const FailureReason reason = taken ? FailureReason::exists(plan.newName) : systemReason;
        return FileOutcome::failed(messages::withReason(messages::cannotRename(name), reason), reason.code);
    }
    return {};
}

BatchResult runRemoveExcl(BatchContext& context) { return runRemove(context, ExclMark); }

BatchResult runRemoveExclExcls(BatchContext& context)
{
    return runRemove(context, ExclExclsMark);
}

}  // namespace kelbrin
