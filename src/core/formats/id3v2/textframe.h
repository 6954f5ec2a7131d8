// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

// Whether this build can render ID3v2 frames (it renders them with TagLib);
// without it, ID3v2 tags are left as they are.
bool canRenderId3v2Frames();

// How a frame is to be rendered for the tag it goes into.
struct FrameForm {
    unsigned version = 4;   // 3 or 4
    // A version 2.4 tag whose frames are all unsynchronised: the frame says
    // so too, and its text is UTF-8, which never holds a false sync.
    bool unsynchronised = false;
};

// A whole text frame (TIT2, TPE1, ...) holding `utf8`: ISO-8859-1 when that
// holds every character, else the version's Unicode encoding (UTF-16 in 2.3,
// UTF-8 in 2.4). Empty when this build renders no frames.
std::vector<std::byte> renderTextFrame(std::string_view id, std::string_view utf8, FrameForm form);

// A whole COMM frame with an empty description, in the language given by its
// three letters.
std::vector<std::byte> renderCommentFrame(std::string_view utf8, std::string_view language, FrameForm form);

}  // namespace kelbrin
