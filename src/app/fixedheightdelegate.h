#pragma once

#include <QStyledItemDelegate>

// Gives every row of a list the same height, whatever the font would ask for.
class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int itemHeight, QObject* parent) : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(itemHeight_);
        return size;
    }

private:
    int itemHeight_;
};
