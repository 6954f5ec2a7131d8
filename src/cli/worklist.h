#pragma once

#include "batch/interfaces.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin::cli {

// One folder's part of a run: the names the window's list would show
// selected, in list order.
struct FolderWork {
    std::filesystem::path folder;  // as the window opens it: absolute, links resolved
    std::string shown;             // as the user named it
    std::vector<std::string> names;
    // "Cannot open" lines of what the walk met here and could not open: the
    // folder itself, or names in it, or files given of it that are no files.
    std::vector<std::string> cannotOpen;
};

// The folders of a run in the order they are worked on. Folders given bring
// the files that `mask` lists, and with `recursive` every folder below them,
// each after its parent, in name order; files given are grouped by their
// folder. Folders that offer nothing to work on, and nothing to report, are
// left out.
std::vector<FolderWork> gatherWork(const std::vector<std::string>& operands, std::string_view mask, bool recursive);

int countFiles(const std::vector<FolderWork>& work);

// A file list with every entry selected, as after Select All.
class SelectedList : public FileList {
public:
    explicit SelectedList(const FolderWork& work) : work_(work) {}
    int count() const override { return static_cast<int>(work_.names.size()); }
    std::string text(int index) const override { return work_.names.at(static_cast<std::size_t>(index)); }
    bool isSelected(int) const override { return true; }
    std::filesystem::path folder() const override { return work_.folder; }
    // The command line shows no list to bring up to date.
    void reRead() override {}

private:
    const FolderWork& work_;
};

// A path named on the command line as the file system takes it.
std::filesystem::path operandPath(const std::string& operand);

}  // namespace kelbrin::cli
