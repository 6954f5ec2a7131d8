// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace kelbrin {

// What a front end shows of long work, and the way it stops it. The core
// calls it from whatever thread runs the work; a front end with a thread of
// its own for drawing hands the figures over itself.
class Progress {
public:
    virtual ~Progress() = default;
    // Before each file: `done` of `total` files are behind.
    virtual void fileStarted(int done, int total, const std::string& name) = 0;
    // While one file's bytes are copied: `done` of `total` so far.
    virtual void bytesCopied(std::int64_t done, std::int64_t total) = 0;
    // Asked between files and between the blocks of a copy.
    virtual bool cancelRequested() const = 0;
    // The files are behind; what follows is the command's closing word.
    virtual void filesDone() {}
};

// For work that nobody watches: reports nothing and never stops.
class NoProgress final : public Progress {
public:
    void fileStarted(int, int, const std::string&) override {}
    void bytesCopied(std::int64_t, std::int64_t) override {}
    bool cancelRequested() const override { return false; }
};

}  // namespace kelbrin
