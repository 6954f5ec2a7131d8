// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// An open file, on every platform: the system's part is in calls.h.
#include "files/file.h"

#include "files/calls.h"
#include "files/failurereason.h"
#include "files/filesystem.h"

namespace kelbrin {

// Wraps one integer handle, where -1 means closed, and hands the work to the calls layer, or to
// the platform layer for starting a write-out and for the identity. Moving a file moves the handle
// and leaves the source closed, so one object at a time closes it. The open that checks a listing
// trusts the identity of the opened handle rather than the name, and turns a refusal into a
// reason.
File::~File() { close(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept
{
    // Without this test a self-assignment would close the file and end up holding -1.
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

File File::open(const std::filesystem::path& path, Mode mode) { return File(calls::openExisting(path, mode)); }

File File::open(const std::filesystem::path& path, Mode mode, const Listed& listed, FailureReason& failure)
{
    // With no identity to hold the name to, links are followed, and `failure` is written only when
    // the open fails.
    if (!listed) {
        File file = open(path, mode);
        if (!file.isOpen())
            failure = openFailureReason(path);
        return file;
    }
    // A file that opens but is the wrong one sets no system error, so an older one would be
    // reported for it.
    clearSystemFailure();
    File file = openNotFollowing(path, mode);
    if (file.isOpen() && file.identity() == listed)
        return file;
    // The system's words, unless the name now leads elsewhere: a link, as
    // the open refuses it, or another file, a folder, a device.
    const FailureReason system = openFailureReason(path);
    const std::optional<FileIdentity> now = identityOfName(path);
    // A file still open here had another identity or none that could be told. When nothing opened
    // and `now` is empty, the system's reason stands.
    const bool changed = file.isOpen() || (now && now != listed);
    failure = changed ? FailureReason(Reason::ChangedSinceListed) : system;
    return {};
}

File File::openNotFollowing(const std::filesystem::path& path, Mode mode)
{
    return File(calls::openExisting(path, mode, calls::FinalLink::Refused));
}

File File::createNew(const std::filesystem::path& path) { return File(calls::createNew(path)); }

std::int64_t File::read(std::byte* data, std::size_t size)
{
    if (!isOpen())
        return -1;
    return calls::read(handle_, data, size);
}

std::int64_t File::readFully(std::byte* data, std::size_t size)
{
    std::size_t done = 0;
    // A `size` of 0 skips the loop and gives 0, even for a closed file. An error after some bytes
    // gives -1 and drops the count.
    while (done < size) {
        const std::int64_t count = read(data + done, size - done);
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<std::int64_t>(done);
}

std::int64_t File::readAt(std::int64_t offset, std::byte* data, std::size_t size)
{
    if (!isOpen() || offset < 0)
        return -1;
    std::size_t done = 0;
    while (done < size) {
        // Each pass asks for what is still missing: with offset 1000, size 512 and 300 bytes done,
        // it asks for 212 bytes at 1300.
        const std::int64_t count =
            calls::readAt(handle_, offset + static_cast<std::int64_t>(done), data + done, size - done);
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<std::int64_t>(done);
}

bool File::write(const std::byte* data, std::size_t size)
{
    if (!isOpen())
        return false;
    return calls::write(handle_, data, size);
}

bool File::seek(std::int64_t offset) { return calls::seek(handle_, offset); }

std::int64_t File::size() const { return calls::size(handle_); }

bool File::resize(std::int64_t length) { return calls::resize(handle_, length); }

void File::startWriteOut() { platform::startWriteOut(handle_); }

bool File::flush() { return calls::flush(handle_); }

std::optional<FileIdentity> File::identity() const { return platform::identity(handle_); }

bool File::close()
{
    // Closing twice counts as success, so the destructor may follow an explicit close.
    if (!isOpen())
        return true;
    const bool closed = calls::close(handle_);
    // Forgotten even when the close failed: the system may give the same number to another file,
    // which a second close would hit.
    handle_ = -1;
    return closed;
}

}  // namespace kelbrin
