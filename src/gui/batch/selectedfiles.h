// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/batch/interfaces.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelbrin {

// The selection of the file list at the moment a command starts: which
// entries were selected and still had their files. Hands their names out one
// by one, in list order.
class SelectedFiles {
public:
    // Asks about every selected entry whose file has gone; Cancel stops the scan.
    SelectedFiles(const FileList& fileList, Prompts& prompts);

    // The next recorded name, or an empty string once there is none left.
    std::string Next();
    // Whether Next has handed out a name at least once.
    bool Found() const { return found_; }
    // How many names there are to hand out.
    int Count() const { return taken_; }

private:
    enum Mark : std::uint8_t { Skipped = 0, Taken = 1, End = 255 };

    std::vector<std::uint8_t> marks_;
    std::int32_t position_ = -1;
    const FileList& fileList_;
    bool found_ = false;
    int taken_ = 0;
};

}  // namespace kelbrin
