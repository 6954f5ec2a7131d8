// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/nameorder.h"

#include "frontend/collationlocale.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QString>

namespace {

// Holds one collator, set up in the constructor and only read by sort.
class CollatorNameOrder final : public kelbrin::NameOrder {
public:
    explicit CollatorNameOrder(const QLocale& locale) : collator_(locale)
    {
        // Names that differ in case alone compare as 0.
        collator_.setCaseSensitivity(Qt::CaseInsensitive);
        // Digits are compared one by one, so "10.mp3" comes before "2.mp3".
        collator_.setNumericMode(false);
        collator_.setIgnorePunctuation(false);
    }

    void sort(std::vector<std::string>& names) const override
    {
        // One key for each name, made once. Qt gives its keys as objects,
        // not bytes, so they are compared by place.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(names.size());
        for (const std::string& name : names)
            keys.push_back(collator_.sortKey(QString::fromStdString(name)));
        // The numbers a and b are places in `keys`, in the order the names had when the loop ran.
        kelbrin::sortByPlaces(names, [&keys](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]); });
    }

private:
    QCollator collator_;
};

}  // namespace

std::unique_ptr<kelbrin::NameOrder> collatorNameOrder(const QLocale& locale)
{
    // Null tells the caller to leave the plain order in place; main installs an order only when it
    // gets one.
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
    // An empty name returns null before a QLocale is made from it.
    return name.empty() ? nullptr : collatorNameOrder(QLocale(QString::fromStdString(name)));
#endif
}
