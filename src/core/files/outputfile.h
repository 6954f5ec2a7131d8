// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/commit.h"
#include "files/file.h"
#include "files/temporaryfile.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace kelbrin {

// A new file that appears under its final name only when it is complete and
// on the disk. It is written as a temporary file in the target folder and
// put in place by commit(); if anything fails, or the object goes away
// uncommitted, the temporary file is removed and a file already at the final
// name keeps every byte it had.
//
// One output alone: commit(). Several at once (see OutputGroup):
// finishWriting() after the last write, then flush(), putInPlace(), and
// flushFolder() of their folders, each step for all of them before the next.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path finalPath);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const { return temporary_.isOpen(); }
    File& file() { return temporary_.file(); }
    const std::filesystem::path& finalPath() const { return finalPath_; }

    // Files whose place this output must never take: it fails instead, and
    // replacesKeptFile() says why. Checked at the moment it takes its name,
    // so that a renaming by another program in the meantime is seen.
    void keepClearOf(std::vector<FileIdentity> files) { keptFiles_ = std::move(files); }
    // True when the final name now leads to one of those files; putInPlace()
    // asks it again.
    bool finalNameIsKept();
    bool replacesKeptFile() const { return replacesKeptFile_; }
    // The output takes the place of this file only, which a walk listed:
    // where the final name no longer leads to it (it, or its folder, was
    // swapped for a link since), the output is discarded instead, and
    // replacedFileChanged() says so. Checked as it takes its name.
    void replacesOnly(FileIdentity file) { replaced_ = file; }
    bool replacedFileChanged() const { return replacedFileChanged_; }

    // The data are complete: their write-out to the disk starts.
    void finishWriting();
    // Waits until the data are on the disk. False when the disk reported an
    // error; the file is then discarded.
    bool flush();
    // Gives the flushed file its final name. False when that failed; the
    // final name is then untouched.
    bool putInPlace();
    // All of the above for one output, and the folder flushed after.
    Commit commit();

private:
    std::filesystem::path finalPath_;
    TemporaryFile temporary_;
    std::vector<FileIdentity> keptFiles_;
    bool replacesKeptFile_ = false;
    std::optional<FileIdentity> replaced_;
    bool replacedFileChanged_ = false;
};

// The folder that holds `path`.
std::filesystem::path folderOf(const std::filesystem::path& path);

// Why an existing file may not be replaced by an output.
enum class OutputTarget {
    Free,        // absent, or an ordinary writable file
    ReadOnly,    // the owner may not write it
    IsAnInput,   // it is one of the command's own inputs
};

OutputTarget checkOutputTarget(const std::filesystem::path& output,
                               const std::filesystem::path& input);

}  // namespace kelbrin
