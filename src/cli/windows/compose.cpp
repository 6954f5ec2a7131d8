// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/compose.h"

#include <windows.h>

#include <climits>

namespace kelbrin::cli {

// Composes text (NFC) through UTF-16 with the Windows calls, and returns it as it came when a size
// comes back as zero or normalisation fails. Lengths are passed explicitly throughout, so no
// closing zero is counted or stored.
std::string composed(const std::string& text)
{
    if (text.empty() || text.size() > INT_MAX / 4)
        return text;
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return text;
    std::wstring source(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, source.data(), wide);
    // The first call gives an estimate, which may be short: ask again with more room.
    int estimate = ::NormalizeString(NormalizationC, source.data(), wide, nullptr, 0);
    std::wstring target;
    // Three tries at most, each with the room the one before asked for.
    for (int attempt = 0; attempt < 3 && estimate > 0; ++attempt) {
        target.assign(static_cast<std::size_t>(estimate), L'\0');
        const int written = ::NormalizeString(NormalizationC, source.data(), wide, target.data(), estimate);
        if (written > 0) {
            // The estimate may also be too large; the unused zeros must not become part of the
            // text.
            target.resize(static_cast<std::size_t>(written));
            break;
        }
        if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return text;
        // When the buffer is too small, the call answers with the new estimate negated: -12 asks
        // for 12.
        estimate = -written;
        // Left empty, the target tells the check below that no try succeeded.
        target.clear();
    }
    if (target.empty())
        return text;
    const int narrow = ::WideCharToMultiByte(CP_UTF8, 0, target.data(), static_cast<int>(target.size()), nullptr, 0,
                                             nullptr, nullptr);
    if (narrow <= 0)
        return text;
    std::string result(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, target.data(), static_cast<int>(target.size()), result.data(), narrow, nullptr,
                          nullptr);
    return result;
}

}  // namespace kelbrin::cli
