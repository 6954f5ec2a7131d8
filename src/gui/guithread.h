// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/batch/interfaces.h"

#include <QMetaObject>
#include <QObject>

#include <string>
#include <vector>

// The window's side of the core's interfaces, for work that runs on a thread
// of its own: every call is carried over to the window's thread, where the
// widgets live. Lines are posted in order; questions wait for their answer.

class QueuedStatusLog : public kelbrin::StatusLog {
public:
    QueuedStatusLog(kelbrin::StatusLog& log, QObject& window) : log_(log), window_(window) {}

    void clear() override { post([this] { log_.clear(); }); }
    void addLine(const std::string& line) override { post([this, line] { log_.addLine(line); }); }
    void deleteFirstLine() override { post([this] { log_.deleteFirstLine(); }); }

private:
    template <typename Call>
    void post(Call call) { QMetaObject::invokeMethod(&window_, std::move(call), Qt::QueuedConnection); }

    kelbrin::StatusLog& log_;
    QObject& window_;
};

class BlockingPrompts : public kelbrin::Prompts {
public:
    BlockingPrompts(kelbrin::Prompts& prompts, QObject& window) : prompts_(prompts), window_(window) {}

    void error(const std::string& text) override { wait([&] { prompts_.error(text); }); }
    void information(const std::string& text) override { wait([&] { prompts_.information(text); }); }
    bool askToGoOn(const std::string& text) override
    {
        bool answer = false;
        wait([&] { answer = prompts_.askToGoOn(text); });
        return answer;
    }
    void beep() override { wait([&] { prompts_.beep(); }); }

private:
    template <typename Call>
    void wait(Call call) { QMetaObject::invokeMethod(&window_, call, Qt::BlockingQueuedConnection); }

    kelbrin::Prompts& prompts_;
    QObject& window_;
};

// The file list as it stood when the command began, so that browsing on
// while the command runs changes nothing of its selection. Reading the folder
// again is the window's business, done on its thread.
class FileListSnapshot : public kelbrin::FileList {
public:
    FileListSnapshot(const kelbrin::FileList& list, kelbrin::FileList& window, QObject& windowObject)
        : folder_(list.folder()), window_(window), windowObject_(windowObject)
    {
        for (int i = 0; i < list.count(); ++i)
            entries_.push_back({list.text(i), list.isSelected(i)});
    }

    int count() const override { return static_cast<int>(entries_.size()); }
    std::string text(int index) const override { return entries_.at(static_cast<std::size_t>(index)).name; }
    bool isSelected(int index) const override { return entries_.at(static_cast<std::size_t>(index)).selected; }
    std::filesystem::path folder() const override { return folder_; }
    void reRead() override
    {
        QMetaObject::invokeMethod(&windowObject_, [this] { window_.reRead(); }, Qt::BlockingQueuedConnection);
    }

private:
    struct Entry {
        std::string name;
        bool selected;
    };
    std::vector<Entry> entries_;
    std::filesystem::path folder_;
    kelbrin::FileList& window_;
    QObject& windowObject_;
};
