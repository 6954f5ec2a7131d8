// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/reason.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace kelbrin {

struct TemporaryName;

// What tells one file from every other: its device and its number there
// (on Windows the volume and the file ID).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What a walk saw of a file it listed: which file it was. A command opens
// such a name only without following a link in its last place, and only
// while the name leads to that file, so that nobody can swap it for a link
// to a file elsewhere between the listing and the work. Names the user gave
// come without one and are followed.
using Listed = std::optional<FileIdentity>;

// An open file of the operating system, closed when the object goes away.
// Every read and write of the program passes through here, so that a
// failure is seen at one place and can be told to the user.
class File {
public:
    enum class Mode { Read, ReadWrite };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens an existing file; never creates one.
    static File open(const std::filesystem::path& path, Mode mode);
    // The same, as `listed` says (see Listed). A closed file when it cannot,
    // `failure` saying why: "changed since it was listed" where the name no
    // longer leads to the file listed.
    static File open(const std::filesystem::path& path, Mode mode, const Listed& listed, FailureReason& failure);
    // An existing file whose name is not a link (a closed file when it is):
    // for names that the program read from a file that others may write.
    static File openNotFollowing(const std::filesystem::path& path, Mode mode);
    // Creates a file under a name that nothing has yet, for reading and
    // writing; it stays marked as written by this process while it is open,
    // so that no other run takes it for a leftover (see takeAbandoned).
    static File createNew(const std::filesystem::path& path);

    bool isOpen() const { return handle_ >= 0; }

    // Up to `size` bytes from the current position: the count read,
    // 0 at the end of the file, -1 on an error.
    std::int64_t read(std::byte* data, std::size_t size);
    // Fills `size` bytes unless the file ends first: the count read, -1 on an error.
    std::int64_t readFully(std::byte* data, std::size_t size);
    // Fills `size` bytes from `offset` unless the file ends first: the count
    // read, -1 on an error. Where the current position is left differs
    // between systems; a caller that reads on from it seeks first.
    std::int64_t readAt(std::int64_t offset, std::byte* data, std::size_t size);
    // Writes all `size` bytes or fails.
    bool write(const std::byte* data, std::size_t size);
    bool seek(std::int64_t offset);
    // The file's length, or -1 when it cannot be told.
    std::int64_t size() const;
    // Cuts or extends the file to `length` bytes.
    bool resize(std::int64_t length);
    // Closes the file; false when the system reports that data were lost.
    bool close();

    // Starts sending what was written to the disk without waiting for it,
    // so that a later flush() finds little left to do.
    void startWriteOut();
    // Waits until every byte written, and the length, are on the disk; false
    // when the disk reported an error.
    bool flush();

    // Which file this is; nullopt when the system cannot tell.
    std::optional<FileIdentity> identity() const;

private:
    explicit File(int handle) : handle_(handle) {}
    friend class TemporaryFile;
    friend File takeAbandoned(const std::filesystem::path&, const TemporaryName&);

    int handle_ = -1;
};

}  // namespace kelbrin
