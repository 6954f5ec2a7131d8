// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/journal.h"

#include "files/filesystem.h"
#include "files/pathpieces.h"
#include "files/temporaryname.h"

#include <random>
#include <string>
#include <utility>

namespace kelbrin {

namespace {

constexpr int JournalNameAttempts = 16;

std::string randomPart()
{
    static std::random_device random;
    return std::to_string(random()) + std::to_string(random());
}

bool writeText(File& file, const std::string& text)
{
    return file.write(reinterpret_cast<const std::byte*>(text.data()), text.size()) && file.flush();
}

}  // namespace

Journal::Journal(Journal&& other) noexcept
    : file_(std::move(other.file_)),
      path_(std::exchange(other.path_, {})),
      size_(other.size_),
      undoesAlways_(other.undoesAlways_),
      stuck_(other.stuck_)
{
}

Journal& Journal::operator=(Journal&& other) noexcept
{
    if (this != &other) {
        finish();
        file_ = std::move(other.file_);
        path_ = std::exchange(other.path_, {});
        size_ = other.size_;
        undoesAlways_ = other.undoesAlways_;
        stuck_ = other.stuck_;
    }
    return *this;
}

bool Journal::write(const std::filesystem::path& folder, const JournalRecord& record)
{
    finish();
    const std::string text = renderJournal(record);
    for (int attempt = 0; attempt < JournalNameAttempts && !file_.isOpen(); ++attempt) {
        path_ = folder / pathFromUtf8(temporaryNameStart(currentProcess()) + std::string(JournalMark) + randomPart());
        file_ = File::createNew(path_);
        if (!file_.isOpen() && !isExistingFile(path_))
            break;
    }
    if (!file_.isOpen()) {
        path_.clear();
        return false;
    }
    // The name must be on the disk too, or a power cut leaves the changes
    // without their journal.
    if (!writeText(file_, text) || !flushFolder(folder)) {
        undoesAlways_ = false;
        finish();
        return false;
    }
    size_ = static_cast<std::int64_t>(text.size());
    undoesAlways_ = record.undoesAlways();
    stuck_ = false;
    return true;
}

bool Journal::add(const std::filesystem::path& folder, const JournalRecord& more)
{
    if (!isWritten())
        return write(folder, more);
    if (stuck_)
        return false;
    const std::string text = renderMore(more);
    // The section goes behind those on the disk; its name is there already.
    if (file_.seek(size_) && writeText(file_, text)) {
        size_ += static_cast<std::int64_t>(text.size());
        undoesAlways_ = undoesAlways_ || more.undoesAlways();
        return true;
    }
    stuck_ = !(file_.resize(size_) && file_.flush());
    return false;
}

void Journal::finish()
{
    if (path_.empty())
        return;
    // Closed first: some systems remove no file that is open.
    file_.close();
    if (removeFile(path_)) {
        if (undoesAlways_)
            flushFolder(path_.parent_path());
    } else if (File left = File::openNotFollowing(path_, File::Mode::ReadWrite); left.isOpen()) {
        // Something holds the name (a scanner that shares no deletion): an
        // empty journal announces nothing, and the next recovery removes it.
        if (left.resize(0))
            left.flush();
    }
    path_.clear();
}

bool Journal::takeNameOf(const std::filesystem::path& older)
{
    if (!isWritten())
        return false;
    file_.close();
    const bool taken = renameReplacing(path_, older) && flushFolder(older.parent_path());
    if (!taken)
        removeFile(path_);
    path_.clear();
    return taken;
}

void Journal::leave()
{
    file_.close();
    path_.clear();
}

}  // namespace kelbrin
