// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/fixedheightdelegate.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

// Fixes the row height and decides when a name needs a hint. helpEvent() asks isShortened(), which
// measures the text against the room the style leaves it, once placed() has let a subclass shift
// the item.
QSize FixedHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(itemHeight_);
    return size;
}

bool FixedHeightDelegate::isShortened(const QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem item = placed(option, index);
    // Fills in the item's text and font, on which the measuring below depends.
    initStyleOption(&item, index);
    const QStyle* style = view->style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
    // The style keeps this margin on each side of an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // With a margin of 3, a text 95 wide needs 101 and counts as shortened in 100; one of 94 just
    // fits.
    return item.fontMetrics.horizontalAdvance(item.text) + 2 * margin > textRect.width();
}

bool FixedHeightDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || !view)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The hint's rectangle is in viewport coordinates, hence the viewport as its widget.
    if (isShortened(view, option, index))
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}
