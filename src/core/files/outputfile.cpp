// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/outputfile.h"

#include "files/failurereason.h"
#include "files/filesystem.h"

#include <algorithm>
#include <system_error>

namespace kelbrin {

// Writes an output to a temporary file beside its target and gives it the final name last.
// commit() flushes the data, takes the name, then flushes the folder; a failure in that last step
// is "not confirmed" rather than "failed", because the name is already taken. The folder of a bare
// "a.txt" is ".", as its parent path is empty.
std::filesystem::path folderOf(const std::filesystem::path& path)
{
    std::filesystem::path folder = path.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// temporary_ is made from finalPath_, not from the moved argument, so finalPath_ must stay
// declared first.
OutputFile::OutputFile(std::filesystem::path finalPath)
    : finalPath_(std::move(finalPath)), temporary_(TemporaryFile::create(folderOf(finalPath_)))
{
}

void OutputFile::finishWriting() { file().startWriteOut(); }

bool OutputFile::flush()
{
    if (!isOpen())
        return false;
    if (!file().flush()) {
        temporary_.discard();
        return false;
    }
    return true;
}

bool OutputFile::finalNameIsKept()
{
    if (keptFiles_.empty())
        return false;
    const std::optional<FileIdentity> there = identityOf(finalPath_);
    replacesKeptFile_ = there && std::find(keptFiles_.begin(), keptFiles_.end(), *there) != keptFiles_.end();
    return replacesKeptFile_;
}

bool OutputFile::putInPlace()
{
    if (!isOpen())
        return false;
    replacedFileChanged_ = replaced_ && identityOfName(finalPath_) != replaced_;
    // finalNameIsKept() stands first so that it runs, and renews its answer, even when the
    // replaced file has changed.
    if (finalNameIsKept() || replacedFileChanged_) {
        temporary_.discard();
        return false;
    }
    return temporary_.putInPlace(finalPath_);
}

Commit OutputFile::commit()
{
    if (!flush() || !putInPlace())
        return Commit::failed(systemFailureReason());
    if (!flushFolder(folderOf(finalPath_)))
        return Commit::notConfirmed(systemFailureReason());
    return {};
}

OutputTarget checkOutputTarget(const std::filesystem::path& output,
                               const std::filesystem::path& input)
{
    // Most outputs are new: one look settles it.
    std::error_code error;
    if (!std::filesystem::exists(output, error))
        return OutputTarget::Free;
    // Tested before the write permission, so a read-only input is reported as an input.
    if (isSameFile(output, input))
        return OutputTarget::IsAnInput;
    if (isReadOnly(output))
        return OutputTarget::ReadOnly;
    return OutputTarget::Free;
}

}  // namespace kelbrin
