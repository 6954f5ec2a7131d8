// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>

namespace kelbrin::platform {

// Repeats a call that a signal interrupted before it did anything.
template <typename Operation>
auto retryOnInterrupt(Operation call)
{
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

}  // namespace kelbrin::platform
