// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/compose.h"

#include "cli/posix/utf16.h"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <climits>
#include <vector>

namespace kelbrin::cli {

// Puts text into Unicode's composed form (NFC) by way of UTF-16, so that an e followed by U+0301
// comes back as the single U+00E9. When ICU reports a failure at a step, the caller gets the text
// as it came.
std::string composed(const std::string& text)
{
    // ICU counts in int32_t. One byte becomes at most one UTF-16 unit, which takes at most three
    // bytes going back, so a quarter of the range leaves room.
    if (text.empty() || text.size() > INT32_MAX / 4)
        return text;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    const std::vector<UChar> source = utf16(text, status);
    if (U_FAILURE(status))
        return text;
    const auto sourceLength = static_cast<int32_t>(source.size());
    // Composition never makes a text longer than it was.
    std::vector<UChar> target(source.size() + 1);
    const int32_t targetLength =
        unorm2_normalize(nfc, source.data(), sourceLength, target.data(), static_cast<int32_t>(target.size()), &status);
    if (U_FAILURE(status))
        return text;
    int32_t bytes = 0;
    u_strToUTF8(nullptr, 0, &bytes, target.data(), targetLength, &status);
    // Expected from a call that only measures; left set, it would stop the call that writes.
    if (status == U_BUFFER_OVERFLOW_ERROR)
        status = U_ZERO_ERROR;
    std::string result(static_cast<std::size_t>(bytes), '\0');
    u_strToUTF8(result.data(), bytes, &bytes, target.data(), targetLength, &status);
    return U_FAILURE(status) ? text : result;
}

}  // namespace kelbrin::cli
