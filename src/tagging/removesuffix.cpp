/*
 * Renames files by taking a mark off the end of the base name, in front of the extension. Both
 * commands share one batch and differ only in the mark and the closing line. For each name the
 * work calls removeSuffix, which gets the new name from withoutSuffix and touches the disk only
 * when it differs.
 */
#include "tagging/removesuffix.h"

#include "batch/messages.h"
#include "files/filesystem.h"
#include "tagging/nametext.h"

namespace kelbrin {

namespace {

class RemoveSuffixWork : public FileWork {
public:
    RemoveSuffixWork(BatchContext& context, std::string_view mark) : context_(context), mark_(mark) {}

    void process(const std::string& name) override
    {
        const FileOutcome outcome = removeSuffix(context_.fileList.folder(), name, mark_);
        if (!outcome.succeeded())
            context_.statusLog.addLine(outcome.statusLine);
    }

private:
    BatchContext& context_;
    // A view: the mark's text must outlive the batch.
    std::string_view mark_;
};

bool runRemove(BatchContext& context, std::string_view mark, std::string_view completionLine)
{
    const BatchCommand command{
        .showsWaitingLine = false,
        .completionLine = std::string(completionLine),
        .reReadsList = true,
    };
    RemoveSuffixWork work(context, mark);
    return runBatch(command, context, work);
}

}  // namespace

std::string withoutSuffix(std::string_view fileName, std::string_view mark)
{
    NamePieces pieces = splitNameText(fileName);
    // The mark is taken off once: with "!", "a!!.mp3" becomes "a!.mp3". An extension does not hide
    // the mark, since the base is checked alone.
    if (pieces.base.ends_with(mark))
        pieces.base.resize(pieces.base.size() - mark.size());
    return pieces.base + pieces.extension;
}

FileOutcome removeSuffix(const std::filesystem::path& folder, const std::string& name, std::string_view mark)
{
    const std::filesystem::path oldPath = folder / pathFromUtf8(name);
    const std::string oldName = fileNameText(oldPath);
    const std::string newName = withoutSuffix(oldName, mark);
    // A name without the mark counts as success and leaves no line in the status log.
    if (newName == oldName)
        return {};
    // A name that was nothing but the mark leaves no name to give the file;
    // and a folder that has taken the selected file's place since the
    // selection was made is not the user's to rename.
    if (newName.empty() || !isExistingFile(oldPath) || !renameWithoutReplacing(oldPath, oldPath.parent_path() / pathFromUtf8(newName)))
        return {messages::cannotRename(name), false};
    return {};
}

bool runRemoveExcl(BatchContext& context) { return runRemove(context, ExclMark, messages::ExclRemoved); }

bool runRemoveExclExcls(BatchContext& context)
{
    return runRemove(context, ExclExclsMark, messages::ExclExclsRemoved);
}

}  // namespace kelbrin
