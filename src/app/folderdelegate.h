#pragma once

#include <QStyledItemDelegate>

#include <filesystem>

class QListWidgetItem;

// Draws the folder list as a path: the root, each folder on the way down,
// the open folder, then its subfolders, each level indented a step further.
class FolderDelegate : public QStyledItemDelegate {
public:
    FolderDelegate(int itemHeight, QObject* parent) : QStyledItemDelegate(parent), itemHeight_(itemHeight) {}

    static QListWidgetItem* createItem(const QString& text, const std::filesystem::path& folder, int depth,
                                       bool onTheWayDown);
    static std::filesystem::path pathOf(const QListWidgetItem* item);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int itemHeight_;
};
