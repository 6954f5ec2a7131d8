// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/fileoutcome.h"

#include <string>

namespace kelbrin {

// Hears what became of each file of a batch command as soon as it is known,
// so that a front end can speak of it in its own way.
class OutcomeSink {
public:
    virtual ~OutcomeSink() = default;
    // `name` is the file in hand; empty for what the command writes for all
    // its files at once and for files settled after their turn (their line
    // names them).
    virtual void fileFinished(const std::string& name, const FileOutcome& outcome) = 0;
};

}  // namespace kelbrin
