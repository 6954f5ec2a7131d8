// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/reason.h"

#include <utility>

namespace kelbrin {

// What came of putting a change in place: a new file's naming, or a rename.
struct Commit {
    enum class Kind {
        Done,
        // Nothing changed: the name has what it had.
        Failed,
        // The change is in place, but the disk reported an error when its
        // folder was flushed. It stays: undoing it would ask the same disk for
        // more, and the file is whole. Only a power cut before the disk
        // catches up could still take it back.
        NotConfirmed,
    };

    Kind kind = Kind::Done;
    // Why it failed, read right after the call that did.
    FailureReason reason{};

    static Commit failed(FailureReason why) { return {Kind::Failed, std::move(why)}; }
    static Commit notConfirmed(FailureReason why) { return {Kind::NotConfirmed, std::move(why)}; }

    explicit operator bool() const { return kind == Kind::Done; }
    bool notConfirmedOnDisk() const { return kind == Kind::NotConfirmed; }
};

}  // namespace kelbrin
