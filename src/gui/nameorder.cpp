// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/nameorder.h"

#include "frontend/collationlocale.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

#include <algorithm>
#include <numeric>

namespace {

class CollatorNameOrder final : public kelbrin::NameOrder {
public:
    explicit CollatorNameOrder(const QLocale& locale) : collator_(locale)
    {
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
        collator_.setNumericMode(false);
        collator_.setIgnorePunctuation(false);
    }

    void sort(std::vector<std::string>& names) const override
    {
        // One key for each name, made once. Qt gives its keys as objects,
        // not bytes, so the core's sortByKey does not serve here.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(names.size());
        for (const std::string& name : names)
            keys.push_back(collator_.sortKey(QString::fromStdString(name)));
        std::vector<std::size_t> order(names.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const int byKey = keys[a].compare(keys[b]);
            return byKey != 0 ? byKey < 0 : names[a] < names[b];
        });
        std::vector<std::string> sorted;
        sorted.reserve(names.size());
        for (const std::size_t index : order)
            sorted.push_back(std::move(names[index]));
        names = std::move(sorted);
    }

private:
    QCollator collator_;
};

}  // namespace

std::unique_ptr<kelbrin::NameOrder> collatorNameOrder(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return nullptr;
    return std::make_unique<CollatorNameOrder>(locale);
}

std::unique_ptr<kelbrin::NameOrder> userNameOrder()
{
#ifdef Q_OS_WIN
    return collatorNameOrder(QLocale::system().collation());
#else
    const std::string name = kelbrin::collation::userLocaleName();
    return name.empty() ? nullptr : collatorNameOrder(QLocale(QString::fromStdString(name)));
#endif
}
