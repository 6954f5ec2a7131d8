// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/editor/loadedstream.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace kelbrin {

// What came of loading a pair: whether the editor may be shown, and the
// text of the box that says why not (empty when there is nothing to say).
struct PairLoadResult {
    bool loaded = false;
    std::string error;
};

// The one or two files that the editor works on, in the order shown:
// row 0 is File 1, row 1 is File 2. Both stay open, for reading only, from
// loading until close().
class FilePair {
public:
    static constexpr int Rows = 2;

    // Opens `first` and `second` (bare names in `folder`; an empty second
    // name means a single file). Either all of them open or none: the first
    // refusal closes the pair.
    PairLoadResult load(const std::filesystem::path& folder, const std::string& first, const std::string& second);
    void close();

    bool isLoaded() const { return rows_[0].has_value(); }
    bool holdsTwo() const { return rows_[0].has_value() && rows_[1].has_value(); }
    // Whether every loaded file is the standard stream, so that they join byte for byte.
    bool isStandardOnly() const;
    bool isInverted() const { return inverted_; }
    const std::filesystem::path& folder() const { return folder_; }

    // Swaps File 1 and File 2; twice restores the order given.
    void invert();

    LoadedStream* file(int row);
    const LoadedStream* file(int row) const;
    // Name and extension of a row's file, and its length of that kind; empty for an empty row.
    std::string nameText(int row) const;
    std::string lengthText(int row, LengthKind kind) const;
    // "File 1 + File 2" by base names, or the fixed proposal for a single file.
    std::string outputBaseName() const;

    // Whether writing `output` would replace one of the loaded files.
    bool isLoadedFile(const std::filesystem::path& output) const;
    // The files the pair holds open.
    std::vector<FileIdentity> loadedFiles() const;

private:
    std::filesystem::path folder_;
    // In the order shown; `inverted_` tells whether that is the order given.
    std::array<std::optional<LoadedStream>, Rows> rows_;
    bool inverted_ = false;
};

// The output base name proposed when a single file is loaded.
inline constexpr const char* SingleFileBaseName = "NewFileName";

}  // namespace kelbrin
