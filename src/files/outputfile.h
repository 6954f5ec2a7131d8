#pragma once

#include "files/file.h"

#include <filesystem>

namespace kelbrin {

// A new file that appears under its final name only when it is complete.
// It is written under a temporary name in the target folder and renamed
// over the final name by commit(); if anything fails, or the object goes
// away uncommitted, the temporary file is removed and a file already at the
// final name keeps every byte it had.
class OutputFile {
public:
    explicit OutputFile(std::filesystem::path finalPath);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the temporary file could not be created.
    bool isOpen() const { return file_.isOpen(); }
    File& file() { return file_; }
    const std::filesystem::path& finalPath() const { return finalPath_; }

    // Closes the file, which then waits under its temporary name for
    // commit(). False when the system reports data lost; the file is then
    // discarded.
    bool close();
    // Closes the file if still open and puts it in place. False when that
    // failed; the final name is then untouched.
    bool commit();

private:
    void discard();

    std::filesystem::path finalPath_;
    std::filesystem::path temporaryPath_;
    File file_;
};

// Why an existing file may not be replaced by an output.
enum class OutputTarget {
    Free,        // absent, or an ordinary writable file
    ReadOnly,    // the owner may not write it
    IsAnInput,   // it is one of the command's own inputs
};

OutputTarget checkOutputTarget(const std::filesystem::path& output,
                               const std::filesystem::path& input);

}  // namespace kelbrin
