// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/nameorder.h"

#include "cli/posix/utf16.h"
#include "frontend/collationlocale.h"

#include <unicode/ucol.h>

#include <climits>

namespace kelbrin::cli {

namespace {

// The collator set as the window's QCollator sets its own for a
// case-insensitive order, so that both list a folder alike: secondary
// strength (accents count, case does not), text normalised, digits and
// punctuation as ordinary characters.
class CollatorNameOrder final : public NameOrder {
public:
    explicit CollatorNameOrder(UCollator* collator) : collator_(collator) {}
    ~CollatorNameOrder() override { ucol_close(collator_); }
    CollatorNameOrder(const CollatorNameOrder&) = delete;
    CollatorNameOrder& operator=(const CollatorNameOrder&) = delete;

    void sort(std::vector<std::string>& names) const override
    {
        sortByKey(names, [this](const std::string& name) { return key(name); });
    }

private:
    // A name ICU cannot take gets an empty key: it goes first, by its bytes.
    std::string key(const std::string& name) const
    {
        if (name.size() > INT32_MAX / 4)
            return {};
        UErrorCode status = U_ZERO_ERROR;
        const std::vector<UChar> text = utf16(name, status);
        if (U_FAILURE(status))
            return {};
        const auto length = static_cast<int32_t>(text.size());
        const int32_t size = ucol_getSortKey(collator_, text.data(), length, nullptr, 0);
        if (size <= 0)
            return {};
        std::string key(static_cast<std::size_t>(size), '\0');
        ucol_getSortKey(collator_, text.data(), length, reinterpret_cast<uint8_t*>(key.data()), size);
        return key;
    }

    UCollator* collator_;
};

}  // namespace

std::unique_ptr<NameOrder> localeNameOrder(const std::string& locale)
{
    if (locale.empty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(locale.c_str(), &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status)) {
        ucol_close(collator);
        return nullptr;
    }
    return std::make_unique<CollatorNameOrder>(collator);
}

std::unique_ptr<NameOrder> userNameOrder() { return localeNameOrder(collation::userLocaleName()); }

}  // namespace kelbrin::cli
