#include "commands/playlist/playlistfile.h"

#include "files/failurereason.h"
#include "files/filesystem.h"

namespace kelbrin {

namespace {

// The same bytes on every platform: CR LF after every line, the last one too.
constexpr std::string_view LineEnd = "\r\n";

}  // namespace

PlaylistFile::PlaylistFile(std::filesystem::path path, std::string name, std::string refusal)
    : path_(std::move(path)), name_(std::move(name)), reason_(std::move(refusal))
{
}

void PlaylistFile::fail(std::string reason)
{
    // The first failure is the one that tells.
    if (!failed_)
        reason_ = std::move(reason);
    failed_ = true;
}

void PlaylistFile::create()
{
    if (path_.empty()) {
        failed_ = true;
        return;
    }
    if (isReadOnly(path_)) {
        fail(std::string(reasons::ReadOnly));
        return;
    }
    output_.emplace(path_);
    if (!output_->isOpen())
        fail(systemFailureReason());
}

void PlaylistFile::addLine(std::string_view line)
{
    if (failed_ || !output_)
        return;
    const std::string bytes = std::string(line) + std::string(LineEnd);
    if (!output_->file().write(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()))
        fail(systemFailureReason());
}

bool PlaylistFile::commit()
{
    if (failed_ || !output_)
        return false;
    if (!output_->commit()) {
        fail(systemFailureReason());
        return false;
    }
    return true;
}

}  // namespace kelbrin
