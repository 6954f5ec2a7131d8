/*
 * Writes an output under a temporary name and moves it into place once complete. A non-empty
 * temporaryPath_ means there is a temporary file to remove; commit() and discard() empty it, so
 * the destructor's own discard() then removes nothing.
 */
#include "files/outputfile.h"

#include "files/filesystem.h"
#include "files/temporaryfile.h"

#include <system_error>


namespace kelbrin {

OutputFile::OutputFile(std::filesystem::path finalPath) : finalPath_(std::move(finalPath))
{
    std::filesystem::path folder = finalPath_.parent_path();
    // A bare name such as "out.mp3" has no parent path; "." puts the temporary file in the current
    // folder, beside the final name.
    if (folder.empty())
        folder = ".";
    file_ = TemporaryFile::create(folder, temporaryPath_);
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::close()
{
    if (temporaryPath_.empty())
        return false;
    if (!file_.close()) {
        discard();
        return false;
    }
    return true;
}

bool OutputFile::commit()
{
    // This also works after an earlier successful close(), since closing a closed File succeeds.
    if (!close())
        return false;
    if (!renameReplacing(temporaryPath_, finalPath_)) {
        discard();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void OutputFile::discard()
{
    file_.close();
    if (!temporaryPath_.empty()) {
        removeFile(temporaryPath_);
        temporaryPath_.clear();
    }
}

OutputTarget checkOutputTarget(const std::filesystem::path& output,
                               const std::filesystem::path& input)
{
    // Most outputs are new: one look settles it.
    std::error_code error;
    if (!std::filesystem::exists(output, error))
        return OutputTarget::Free;
    // Tested before the read-only case, so a write-protected input is reported as an input.
    if (isSameFile(output, input))
        return OutputTarget::IsAnInput;
    if (isReadOnly(output))
        return OutputTarget::ReadOnly;
    return OutputTarget::Free;
}

}  // namespace kelbrin
