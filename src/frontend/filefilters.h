// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string_view>

// The file type filter of the file list: what each entry shows and the mask
// it lists with. The window offers all of them; the command line lists a
// folder's files with the one its command works on.
namespace kelbrin::filters {

struct FileFilter {
    std::string_view shown;
    std::string_view mask;
};

inline constexpr FileFilter Audio{"audio file (*.mp3 e *.wav)", "*.mp3;*.wav"};
inline constexpr FileFilter Mp3{"mp3 audio file (*.mp3)", "*.mp3"};
inline constexpr FileFilter Wave{"wave audio file (*.wav)", "*.wav"};
inline constexpr FileFilter AllFiles{"All files (*.*)", "*.*"};

// In the order the window offers them; the first is chosen at start.
inline constexpr std::array<FileFilter, 4> All{Audio, Mp3, Wave, AllFiles};

}  // namespace kelbrin::filters
