// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A disk that takes a file's new name but then reports an error when the
// folder is flushed: the change is there, and the disk has not confirmed it.
namespace kelbrin::test {

// While in scope, the first flush that follows a rename fails once, with the
// error a failing disk reports (EIO on POSIX). Flushes of data, which come
// before their file takes its name, go through.
class FolderFlushFault {
public:
    FolderFlushFault();
    ~FolderFlushFault();
    FolderFlushFault(const FolderFlushFault&) = delete;
    FolderFlushFault& operator=(const FolderFlushFault&) = delete;

    bool fired() const;
};

// The system's error code for that failure on this platform.
int diskErrorCode();

}  // namespace kelbrin::test
