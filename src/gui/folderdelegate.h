// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/fixedheightdelegate.h"

#include <QIcon>

#include <filesystem>

class QListWidgetItem;

// Draws the folder list as a path: the root, each folder on the way down,
// the open folder, then its subfolders, each level indented a step further.
class FolderDelegate : public FixedHeightDelegate {
public:
    using FixedHeightDelegate::FixedHeightDelegate;

    static QListWidgetItem* createItem(const QString& text, const std::filesystem::path& folder, int depth,
                                       const QIcon& icon);
    static std::filesystem::path pathOf(const QListWidgetItem* item);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    QStyleOptionViewItem placed(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
