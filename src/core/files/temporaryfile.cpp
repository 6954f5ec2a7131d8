// The parts of TemporaryFile that need nothing of the system.
#include "files/temporaryfile.h"

#include "files/filesystem.h"

namespace kelbrin {

TemporaryFile::~TemporaryFile() { discard(); }

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : file_(std::move(other.file_)), folder_(std::move(other.folder_)), path_(std::move(other.path_))
{
    other.path_.clear();
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept
{
    if (this != &other) {
        discard();
        file_ = std::move(other.file_);
        folder_ = std::move(other.folder_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

void TemporaryFile::discard()
{
    file_.close();
    if (!path_.empty()) {
        removeFile(path_);
        path_.clear();
    }
}

}  // namespace kelbrin
