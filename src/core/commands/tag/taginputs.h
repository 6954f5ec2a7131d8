// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kelbrin {

// What the main window's tag fields and check boxes hold when Set Tag runs.
// Texts are UTF-8 in composed form (NFC), so that a letter with an accent is
// one character.
struct TagInputs {
    std::string artist{};
    std::string album{};
    std::string year{};
    std::string comment{};
    // Previous: a tag already in the file keeps the fields left empty here.
    bool previous = false;
    // NoName: such a tag also keeps its title instead of taking the file name.
    bool noName = false;
    // Composes UTF-8 text (NFC), for titles taken from file names, which may
    // be stored decomposed. The core has no Unicode tables of its own: the
    // front end lends its own. Without it, names are taken as stored.
    std::function<std::string(const std::string&)> compose{};
    // A file without an ID3v2 tag gets a new one too (ID3v2.4, in front of
    // its stream); without this, only a tag already there is kept in step.
    bool addId3v2 = false;
    // kelbrin-cli's way, which has no fields in view: only what is given
    // changes, and the fields above and Previous and NoName do not count.
    struct Given {
        // The title from the file name; without it the title is kept.
        bool title = true;
        // A field without a value is kept in both tags; one given empty is
        // cleared in both.
        std::optional<std::string> artist{};
        std::optional<std::string> album{};
        std::optional<std::string> year{};
        std::optional<std::string> comment{};
        // The genre byte of an ID3v1 tag goes to "none" too, as the window
        // sets it; without it an existing genre is kept.
        bool clearsGenre = false;
    };
    std::optional<Given> onlyGiven{};
};

}  // namespace kelbrin
