// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/file.h"

#include <filesystem>

namespace kelbrin {

// A new file in `folder` that nobody sees until it is put in place. Where
// the file system allows it the file has no name at all, so that a program
// killed while writing leaves nothing behind; elsewhere it has a hidden name
// that tells which process writes it (see removeIfStaleTemporary).
class TemporaryFile {
public:
    TemporaryFile() = default;
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    static TemporaryFile create(const std::filesystem::path& folder);

    bool isOpen() const { return file_.isOpen(); }
    File& file() { return file_; }

    // Gives the file, flushed before, the name `finalPath` and closes it. A
    // file already there is replaced in one step, and the new one takes over
    // its mode, owner and group (where the process may set them) and its
    // extended attributes, access lists included. False when that failed;
    // the final name is then untouched.
    bool putInPlace(const std::filesystem::path& finalPath);
    // Closes the file and removes whatever is left of it.
    void discard();

private:
    File file_;
    std::filesystem::path folder_;
    std::filesystem::path path_;   // empty while the file has no name
};

}  // namespace kelbrin
