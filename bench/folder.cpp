// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A large folder in the real main window, offscreen: opening it, re-reading
// it and selecting every file. No process of its own: these happen inside a
// window that is already open.
#include "bench.h"
#include "fakes.h"

#include "gui/kelbrin.h"

#include <QApplication>
#include <QListWidget>

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

constexpr int FileCount = 100000;
constexpr int Runs = 5;

// The pending layout and paint work of the window belongs to what was timed.
void settle() { QApplication::processEvents(); }

}  // namespace

std::vector<Row> folderRows(const std::filesystem::path& work)
{
    const auto folder = work / "large folder";
    std::filesystem::create_directories(folder);
    for (int i = 1; i <= FileCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%05d song.mp3", i);
        std::ofstream(folder / name).put('x');
    }

    QuietPrompts prompts;
    TKelbrin window(prompts);
    window.show();
    window.openFolder(folder);
    settle();
    if (window.FileListBox->count() != FileCount)
        throw std::runtime_error("the window does not list the folder");

    // What the file system itself takes to list the folder, without a stat.
    const auto listing = [&] {
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++entries;
        if (entries != FileCount)
            throw std::runtime_error("the folder changed");
    };
    const auto elsewhere = work / "small folder";
    std::filesystem::create_directories(elsewhere);
    const std::vector<Seconds> open = measureRounds(
        Runs, {[&] { window.openFolder(folder); settle(); }, listing}, [&] { window.openFolder(elsewhere); settle(); });
    window.openFolder(folder);
    settle();
    const Medians reRead = measurePair(Runs, [&] { window.FormPaint(); settle(); }, listing);
    const Medians selectAll = measurePair(
        Runs, [&] { window.SelectAllClick(); settle(); }, listing, [&] { window.FileListBox->clearSelection(); settle(); });
    if (window.FileListBox->selectedItems().size() != FileCount)
        throw std::runtime_error("Select All left files out");

    window.openFolder(elsewhere);
    std::filesystem::remove_all(folder);
    return {
        {"Open a 100,000-file folder", open[0], "readdir", open[1], "", true, "no target"},
        {"Re-read 100,000 files", reRead.work, "readdir", reRead.baseline, "<= 150 ms", reRead.work <= 0.150, {}},
        {"Select All 100,000 files", selectAll.work, "readdir", selectAll.baseline, "<= 50 ms",
         selectAll.work <= 0.050, {}},
    };
}

}  // namespace bench
