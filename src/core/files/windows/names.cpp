// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Names on Windows: UTF-16, and the ANSI code page for programs that read
// names as bytes.
#include "files/filesystem.h"
#include "files/windows/win32.h"

#include <climits>

namespace kelbrin {

std::filesystem::path pathFromUtf8(std::string_view text)
{
    // A byte that is no UTF-8 becomes U+FFFD rather than an exception: such
    // a name leads nowhere, and the caller reports the file it cannot find.
    if (text.empty())
        return {};
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(text.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    if (wide <= 0)
        return {};
    std::wstring name(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, name.data(), wide);
    return std::filesystem::path(std::move(name));
}

std::string narrowName(const std::filesystem::path& name)
{
    // A character the ANSI code page lacks becomes '?', as the system's own
    // conversion makes it.
    const std::wstring& wide = name.native();
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(wide.size());
    const int narrow = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return {};
    std::string text(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), length, text.data(), narrow, nullptr, nullptr);
    return text;
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    const std::wstring& name = path.native();
    if (name.empty() || name.size() > static_cast<std::size_t>(INT_MAX))
        return {};
    const int length = static_cast<int>(name.size());
    const int narrow = ::WideCharToMultiByte(CP_UTF8, 0, name.data(), length, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0)
        return {};
    std::string text(static_cast<std::size_t>(narrow), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name.data(), length, text.data(), narrow, nullptr, nullptr);
    return text;
}

}  // namespace kelbrin
