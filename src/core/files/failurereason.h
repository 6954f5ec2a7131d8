// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/reason.h"

#include <filesystem>

namespace kelbrin {

// Why the system refused the last call made on this thread: "disk full",
// "no permission", or the system's own text where we have no words for its
// code. Empty (Reason::None) when the system gave no reason. Read it right
// after the call that failed: later calls may change it.
FailureReason systemFailureReason();

// Forgets an earlier refusal, so that a failure the program finds itself
// (rather than one the system reports) is not given a stale reason.
void clearSystemFailure();

// The reason for a system error code of this platform (errno on POSIX).
FailureReason reasonForError(int code);

// Why `path` could not be opened as a file, read right after the attempt:
// the system's reason, or "not a file" for a folder or device of that name,
// which the system may well have opened.
FailureReason openFailureReason(const std::filesystem::path& path);

}  // namespace kelbrin
