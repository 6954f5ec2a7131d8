// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/batch/interfaces.h"
#include "files/folderlisting.h"

#include <string>
#include <vector>

namespace bench {

// The window's file list with every entry selected. Re-reading lists the
// folder as the window does, so that its cost is part of each command.
class SelectedList : public kelbrin::FileList {
public:
    SelectedList(std::filesystem::path folder, std::vector<std::string> names)
        : folder_(std::move(folder)), names_(std::move(names)) {}

    int count() const override { return static_cast<int>(names_.size()); }
    std::string text(int index) const override { return names_[static_cast<std::size_t>(index)]; }
    bool isSelected(int) const override { return true; }
    std::filesystem::path folder() const override { return folder_; }
    void reRead() override { listed_ = kelbrin::listFiles(folder_, "*.mp3;*.wav"); }

private:
    std::filesystem::path folder_;
    std::vector<std::string> names_;
    std::vector<std::string> listed_;
};

class CountingLog : public kelbrin::StatusLog {
public:
    void clear() override { lines.clear(); }
    void addLine(const std::string& line) override { lines.push_back(line); }
    void deleteFirstLine() override { if (!lines.empty()) lines.erase(lines.begin()); }
    std::vector<std::string> lines;
};

// Boxes are counted, never shown; a box means something went wrong.
class QuietPrompts : public kelbrin::Prompts {
public:
    void error(const std::string& text) override { boxes.push_back(text); }
    void information(const std::string&) override {}
    bool askToGoOn(const std::string& text) override { boxes.push_back(text); return true; }
    void beep() override {}
    std::vector<std::string> boxes;
};

}  // namespace bench
