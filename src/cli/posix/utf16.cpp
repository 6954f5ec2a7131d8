// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/posix/utf16.h"

#include <unicode/ustring.h>

namespace kelbrin::cli {

// Converts in two passes, one without a buffer to learn the length and one to fill it. `status`
// must come in as a success, and brings a failure back out.
std::vector<UChar> utf16(const std::string& text, UErrorCode& status)
{
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                         &status);
    if (status == U_BUFFER_OVERFLOW_ERROR)
        status = U_ZERO_ERROR;
    // One unit more for the closing zero, which the resize below cuts off.
    std::vector<UChar> result(static_cast<std::size_t>(length) + 1);
    u_strFromUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, text.data(),
                         static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    result.resize(static_cast<std::size_t>(length));
    return result;
}

}  // namespace kelbrin::cli
