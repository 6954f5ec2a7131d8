// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/batch/selectedfiles.h"

#include "texts/messages.h"
#include "files/filesystem.h"

namespace kelbrin {

SelectedFiles::SelectedFiles(const FileList& fileList, Prompts& prompts) : fileList_(fileList)
{
    const int count = fileList.count();
    marks_.assign(static_cast<std::size_t>(count) + 1, Skipped);
    // The list may shrink while a question is up; never look past its end.
    for (int i = 0; i < count && i < fileList.count(); ++i) {
        if (!fileList.isSelected(i))
            continue;
        const std::string name = fileList.text(i);
        if (isExistingFile(fileList.folder() / pathFromUtf8(name))) {
            marks_[static_cast<std::size_t>(i)] = Taken;
            ++taken_;
            continue;
        }
        prompts.beep();
        if (!prompts.askToGoOn(messages::notFound(name)))
            break;
    }
    marks_.back() = End;
}

std::string SelectedFiles::Next()
{
    const auto endMark = static_cast<std::int32_t>(marks_.size()) - 1;
    while (position_ < endMark) {
        ++position_;
        if (marks_[static_cast<std::size_t>(position_)] != Taken)
            continue;
        // An entry that has left the list cannot be read: the run ends there.
        if (position_ >= fileList_.count()) {
            position_ = endMark;
            break;
        }
        found_ = true;
        return fileList_.text(position_);
    }
    return {};
}

}  // namespace kelbrin
