#include "commands/rename/removesuffix.h"

#include "frontend/messages.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "commands/tag/nametext.h"

namespace kelbrin {

namespace {

BatchResult runRemove(BatchContext& context, std::string_view mark, std::string_view completionLine)
{
    const BatchCommand command{
        .showsWaitingLine = false,
        .completionLine = std::string(completionLine),
        .reReadsList = true,
    };
    EachFile work([&context, mark](const std::string& name, Progress&) {
        return removeSuffix(context.fileList.folder(), name, mark);
    });
    return runBatch(command, context, work);
}

}  // namespace

std::string withoutSuffix(std::string_view fileName, std::string_view mark)
{
    NamePieces pieces = splitNameText(fileName);
    if (pieces.base.ends_with(mark))
        pieces.base.resize(pieces.base.size() - mark.size());
    return pieces.base + pieces.extension;
}

FileOutcome removeSuffix(const std::filesystem::path& folder, const std::string& name, std::string_view mark)
{
    const std::filesystem::path oldPath = folder / pathFromUtf8(name);
    const std::string oldName = fileNameText(oldPath);
    const std::string newName = withoutSuffix(oldName, mark);
    if (newName == oldName)
        return {};
    const auto cannotRename = [&name](std::string_view reason) {
        return FileOutcome::failed(messages::withReason(messages::cannotRename(name), reason));
    };
    // A name that was nothing but the mark leaves no name to give the file;
    // and a folder that has taken the selected file's place since the
    // selection was made is not the user's to rename.
    if (newName.empty())
        return cannotRename(reasons::NoNameLeft);
    if (!isExistingFile(oldPath)) {
        std::error_code error;
        return cannotRename(std::filesystem::exists(oldPath, error) ? reasons::NotAFile : reasons::NoSuchFile);
    }
    const std::filesystem::path newPath = oldPath.parent_path() / pathFromUtf8(newName);
    if (!renameWithoutReplacing(oldPath, newPath)) {
        const std::string reason = systemFailureReason();
        // The name is taken, though it may not be listed: say by whom.
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(newPath, error)))
            return cannotRename(reasons::exists(newName));
        return cannotRename(reason);
    }
    return {};
}

BatchResult runRemoveExcl(BatchContext& context) { return runRemove(context, ExclMark, messages::ExclRemoved); }

BatchResult runRemoveExclExcls(BatchContext& context)
{
    return runRemove(context, ExclExclsMark, messages::ExclExclsRemoved);
}

}  // namespace kelbrin
