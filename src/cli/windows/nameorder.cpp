// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/nameorder.h"

#include "files/filesystem.h"

#include <windows.h>

#include <algorithm>

namespace kelbrin::cli {

namespace {

// Case-insensitive, as the Linux build's collator: accents count, case does not.
class SystemNameOrder final : public NameOrder {
public:
    explicit SystemNameOrder(std::wstring locale) : locale_(std::move(locale)) {}

    void sort(std::vector<std::string>& names) const override
    {
        std::vector<std::wstring> texts;
        texts.reserve(names.size());
        for (const std::string& name : names)
            texts.push_back(pathFromUtf8(name).native());
        const wchar_t* locale = locale_.empty() ? LOCALE_NAME_USER_DEFAULT : locale_.c_str();
        sortByPlaces(names, [&](std::size_t a, std::size_t b) {
            // CompareStringEx answers 1, 2 or 3 for less, equal, greater; 0 on
            // an error, taken as equal, so that the bytes decide.
            const int result = ::CompareStringEx(locale, LINGUISTIC_IGNORECASE, texts[a].data(),
                                                 static_cast<int>(texts[a].size()), texts[b].data(),
                                                 static_cast<int>(texts[b].size()), nullptr, nullptr, 0);
            return result == 0 ? 0 : result - CSTR_EQUAL;
        });
    }

private:
    std::wstring locale_;
};

}  // namespace

std::unique_ptr<NameOrder> localeNameOrder(const std::string& locale)
{
    if (locale.empty())
        return nullptr;
    std::string tag = locale;
    std::replace(tag.begin(), tag.end(), '_', '-');
    std::wstring name = pathFromUtf8(tag).native();
    if (::IsValidLocaleName(name.c_str()) == FALSE)
        return nullptr;
    return std::make_unique<SystemNameOrder>(std::move(name));
}

// Windows has no LC_COLLATE: the user's own locale decides.
std::unique_ptr<NameOrder> userNameOrder() { return std::make_unique<SystemNameOrder>(std::wstring()); }

}  // namespace kelbrin::cli
