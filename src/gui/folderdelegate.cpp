// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/folderdelegate.h"

#include <QListWidgetItem>

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int DepthRole = Qt::UserRole + 1;
constexpr int IndentPerLevel = 8;

}  // namespace

QListWidgetItem* FolderDelegate::createItem(const QString& text, const std::filesystem::path& folder, int depth,
                                            const QIcon& icon)
{
    auto* item = new QListWidgetItem(text);
    // Kept as raw bytes, not as a QString, so that a folder name that is not valid UTF-8 comes
    // back unchanged from pathOf().
    item->setData(PathRole, QByteArray::fromStdString(folder.string()));
    item->setData(DepthRole, depth);
    item->setIcon(icon);
    return item;
}

std::filesystem::path FolderDelegate::pathOf(const QListWidgetItem* item)
{
    // A null item, or one with nothing stored under PathRole, gives an empty path.
    return item ? std::filesystem::path(item->data(PathRole).toByteArray().toStdString()) : std::filesystem::path();
}

QStyleOptionViewItem FolderDelegate::placed(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem indented = option;
    // Only the left edge moves, so a deeper row gets narrower: depth 3 starts 24 pixels in. An
    // index without a depth counts as 0.
    indented.rect.setLeft(option.rect.left() + IndentPerLevel * index.data(DepthRole).toInt());
    return indented;
}

void FolderDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, placed(option, index), index);
}

QSize FolderDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = FixedHeightDelegate::sizeHint(option, index);
    // Widens the hint by what placed() takes off the row, so the two must use the same step.
    size.rwidth() += IndentPerLevel * index.data(DepthRole).toInt();
    return size;
}
