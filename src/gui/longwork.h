// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/progress.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class QProgressDialog;
class QWidget;

// Runs a command's work on a thread of its own while the window stays live:
// it repaints, shows the status lines as they come and a busy cursor, and
// after half a second a progress dialog whose Cancel the work hears within a
// block of its copy.
class LongWork : public QObject, public kelbrin::Progress {
    Q_OBJECT

public:
    // Work that must run to its end, such as putting files back, offers no
    // Cancel: one that did nothing would mislead.
    enum class Cancel { Offered, NotOffered };

    // `title` names the command in the progress dialog.
    LongWork(QWidget* window, QString title, Cancel cancel = Cancel::Offered);
    ~LongWork() override;

    // Runs `work` and returns once it has ended; the window's events go on
    // meanwhile.
    void run(const std::function<void(kelbrin::Progress&)>& work);
    // As Cancel in the dialog: for a window that is being closed.
    void cancel() { cancelled_ = true; }

    // Called from the work's thread.
    void fileStarted(int done, int total, const std::string& name) override;
    void bytesCopied(std::int64_t done, std::int64_t total) override;
    bool cancelRequested() const override { return cancelled_; }
    // Takes the dialog down before the command's closing box comes up.
    void filesDone() override;

    // How long work may last before the dialog shows.
    static constexpr int DialogDelayMilliseconds = 500;

private:
    void showFigures(QProgressDialog& dialog);

    QWidget* window_;
    QString title_;
    Cancel cancel_;
    QProgressDialog* dialog_ = nullptr;  // while the work runs
    std::atomic<bool> cancelled_{false};
    // The figures the work leaves for the dialog, read a few times a second.
    mutable std::mutex figuresMutex_;
    std::string fileName_;
    int filesDone_ = 0;
    int filesTotal_ = 0;
    std::int64_t bytesDone_ = 0;
    std::int64_t bytesTotal_ = 0;
};
