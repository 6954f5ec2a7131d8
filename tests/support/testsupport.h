// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/batch/windowbatch.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kelbrin::test {

// Commands run as the main window runs them.
using window::WindowContext;

using Bytes = std::vector<std::byte>;

Bytes bytesOf(std::string_view text);
Bytes concat(std::initializer_list<Bytes> parts);
// A standard stream of `size` bytes: the standard frame start, then a byte pattern.
Bytes standardStream(std::size_t size);
// A standard stream whose first frame header ends in `modeByte` instead.
Bytes streamWithModeByte(std::size_t size, unsigned char modeByte);
// A well-formed ID3v2 tag of `size` bytes in all (at least 10, 20 with a
// footer): version 2.4 with a footer, else 2.3. Its body holds a title
// frame, and bytes that look like a stream start, as cover art may.
Bytes id3v2Tag(std::size_t size, bool footer = false);
// A 128-byte ID3v1 tag record.
Bytes tagRecord(std::string_view title = "title");
std::uint32_t littleEndian32At(const Bytes& bytes, std::size_t offset);

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    // Names are UTF-8, as the file list hands them to the core.
    std::filesystem::path operator/(const std::string& name) const;
    void write(const std::string& name, const Bytes& bytes) const;
    Bytes read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Every name in the folder, hidden ones too, sorted.
    std::vector<std::string> names() const;

private:
    std::filesystem::path path_;
};

// Every name in `folder`, hidden ones too, sorted, as UTF-8.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// Writes `bytes` to `path`, making the folders on the way.
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
std::string readText(const std::filesystem::path& path);
// Whether mutagen, a reader of ID3v2 tags that is not ours, is installed.
bool haveMutagen();

// A file list over a folder's names with chosen selection marks.
class FakeFileList : public FileList {
public:
    struct Entry {
        std::string name;
        bool selected;
    };
    FakeFileList(std::filesystem::path folder, std::vector<Entry> entries)
        : folder_(std::move(folder)), entries_(std::move(entries)) {}

    int count() const override { return static_cast<int>(entries_.size()); }
    std::string text(int index) const override { return entries_.at(static_cast<std::size_t>(index)).name; }
    bool isSelected(int index) const override { return entries_.at(static_cast<std::size_t>(index)).selected; }
    std::filesystem::path folder() const override { return folder_; }
    void reRead() override;

private:
    std::filesystem::path folder_;

public:
    std::vector<Entry> entries_;
    int reReads = 0;
};

class FakeStatusLog : public StatusLog {
public:
    void clear() override { lines.clear(); }
    void addLine(const std::string& line) override { lines.push_back(line); }
    void deleteFirstLine() override { if (!lines.empty()) lines.erase(lines.begin()); }
    std::vector<std::string> lines;
};

// Records every box; answers the not-found question from a list (OK when it runs out).
class FakePrompts : public Prompts {
public:
    void error(const std::string& text) override { boxes.push_back("error: " + text); }
    void information(const std::string& text) override { boxes.push_back("information: " + text); }
    bool askToGoOn(const std::string& text) override
    {
        boxes.push_back("question: " + text);
        if (answers.empty())
            return true;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    void beep() override { ++beeps; }

    std::vector<std::string> boxes;
    std::vector<bool> answers;
    int beeps = 0;
};

// List entries for every one of `names`, all selected.
std::vector<FakeFileList::Entry> allSelected(const std::vector<std::string>& names);

// One batch command on files of one folder, with the fakes that record what
// it shows.
struct BatchRun {
    BatchRun(std::filesystem::path folder, std::vector<FakeFileList::Entry> entries)
        : list(std::move(folder), std::move(entries)) {}

    // The status lines, then the boxes.
    std::vector<std::string> report() const;

    FakeFileList list;
    FakeStatusLog log;
    FakePrompts prompts;
    WindowContext context{list, log, prompts};
};

}  // namespace kelbrin::test
