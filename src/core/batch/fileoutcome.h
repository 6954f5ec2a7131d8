// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/reason.h"

#include <string>
#include <utility>
#include <vector>

namespace kelbrin {

// A field that a command sets, as it was and as it is after (Set Tag's
// fields, as the tag that holds them whole shows them), for a front end that
// says what changed. Equal texts: it stays as it was.
struct FieldChange {
    enum class Field { Title, Artist, Album, Year, Comment, Track };
    Field field;
    std::string before;
    std::string after;
    // Written from what the command was given (or the file's name); a field
    // that is not is kept.
    bool written = false;
};

// What became of one file of a batch command: the batch frame counts it and
// shows its line.
struct FileOutcome {
    enum class Kind {
        Done,
        // Nothing to do for this file: a name without the mark Remove ! takes off.
        Unchanged,
        Refused,    // not a file the command works on
        Failed,     // the command meant to, and could not
        Cancelled,  // the user stopped the command during this file
        // A file reported done earlier whose output could not take its
        // place after all: it counts as failed instead.
        FailedAfterAll,
    };

    // The status line for a refused or failed file; empty when all went well.
    std::string statusLine{};
    // The output could not be written: the conversions also show a box.
    bool writeProblem = false;
    Kind kind = Kind::Done;
    // Why a refused or failed file was, where the file layer said why, so
    // that a front end can act on it; its words are in the status line.
    Reason reason = Reason::None;
    // A failed file whose change is in place all the same (its new name, or
    // the output under its name): only the flush of its folder failed, so the
    // disk has not confirmed it. Nothing was undone.
    bool inPlace = false;
    // What a done file's fields became, where the command says so (Set Tag
    // from the command line).
    std::vector<FieldChange> changes{};

    bool succeeded() const { return kind == Kind::Done || kind == Kind::Unchanged; }

    static FileOutcome unchanged() { return {{}, false, Kind::Unchanged}; }
    static FileOutcome refused(std::string line, Reason why = Reason::None)
    {
        return {std::move(line), false, Kind::Refused, why};
    }
    static FileOutcome failed(std::string line, Reason why = Reason::None)
    {
        return {std::move(line), false, Kind::Failed, why};
    }
    static FileOutcome writeFailed(std::string line, Reason why = Reason::None)
    {
        return {std::move(line), true, Kind::Failed, why};
    }
    static FileOutcome notConfirmed(std::string line, Reason why)
    {
        return {std::move(line), false, Kind::Failed, why, true};
    }
    static FileOutcome cancelled() { return {{}, false, Kind::Cancelled}; }
};

}  // namespace kelbrin
