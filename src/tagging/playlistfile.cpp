#include "tagging/playlistfile.h"

#include "files/filesystem.h"

namespace kelbrin {

namespace {

// The same bytes on every platform: CR LF after every line, the last one too.
constexpr std::string_view LineEnd = "\r\n";

}  // namespace

PlaylistFile::PlaylistFile(std::filesystem::path path, std::string name)
    : path_(std::move(path)), name_(std::move(name))
{
}

void PlaylistFile::create()
{
    if (path_.empty() || isReadOnly(path_)) {
        failed_ = true;
        return;
    }
    output_.emplace(path_);
    failed_ = !output_->isOpen();
}

void PlaylistFile::addLine(std::string_view line)
{
    if (failed_ || !output_)
        return;
    const std::string bytes = std::string(line) + std::string(LineEnd);
    failed_ = !output_->file().write(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
}

bool PlaylistFile::commit()
{
    if (failed_ || !output_)
        return false;
    return output_->commit();
}

}  // namespace kelbrin
