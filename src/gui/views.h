// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/batch/interfaces.h"

#include <QListWidget>
#include <QPlainTextEdit>

#include <functional>

// The browser's file list as the core sees it. Each item keeps the name's
// bytes as the file system stores them, whatever its text shows.
class ListWidgetFileList : public kelbrin::FileList {
public:
    static constexpr int NameRole = Qt::UserRole;

    ListWidgetFileList(QListWidget& list, std::function<std::filesystem::path()> folder,
                       std::function<void()> reRead)
        : list_(list), folder_(std::move(folder)), reRead_(std::move(reRead)) {}

    int count() const override { return list_.count(); }
    std::string text(int index) const override
    {
        const QListWidgetItem* item = list_.item(index);
        return item ? item->data(NameRole).toByteArray().toStdString() : std::string();
    }
    bool isSelected(int index) const override
    {
        const QListWidgetItem* item = list_.item(index);
        return item && item->isSelected();
    }
    std::filesystem::path folder() const override { return folder_(); }
    void reRead() override { reRead_(); }

private:
    QListWidget& list_;
    std::function<std::filesystem::path()> folder_;
    std::function<void()> reRead_;
};

// The status log: one line per refused file or one completion line.
class PlainTextStatusLog : public kelbrin::StatusLog {
public:
    explicit PlainTextStatusLog(QPlainTextEdit& memo) : memo_(memo) {}

    void clear() override { memo_.clear(); }
    void addLine(const std::string& line) override { memo_.appendPlainText(QString::fromStdString(line)); }
    void deleteFirstLine() override;

private:
    QPlainTextEdit& memo_;
};
