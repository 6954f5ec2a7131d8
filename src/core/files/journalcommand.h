// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kelbrin {

// The command whose changes a journal announces, so that recovery can say
// after which interrupted command it put files back. Records of earlier
// versions name none.
enum class JournalCommand : std::uint8_t { Unnamed, SetTag, RemoveExcl, RemoveExclExcls, Cut };

}  // namespace kelbrin
