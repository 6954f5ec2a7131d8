// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

// Gives every row of a list the same height, whatever the font would ask for,
// and shows a name whole in a hint where the list is too narrow for it.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int itemHeight, QObject* parent) : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Whether the item's text is drawn shortened in `option`'s place.
    bool isShortened(const QAbstractItemView* view, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const;

protected:
    // Where the item is drawn within its row.
    virtual QStyleOptionViewItem placed(const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        (void)index;
        return option;
    }

private:
    int itemHeight_;
};

// For a list whose rows are as wide as the list, never wider: a long name is
// shortened to fit instead of scrolled to, and its hint shows it whole.
class ListWidthDelegate : public FixedHeightDelegate {
public:
    using FixedHeightDelegate::FixedHeightDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The list stretches every row to its own width.
        return {0, FixedHeightDelegate::sizeHint(option, index).height()};
    }
};
