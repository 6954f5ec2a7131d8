// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/longwork.h"

#include <QApplication>
#include <QKeyEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <exception>
#include <limits>
#include <memory>

namespace {

// How often the dialog takes up the work's figures: often enough to move
// smoothly, seldom enough to cost the work nothing.
constexpr int RefreshMilliseconds = 100;
// The dialog's bar counts in thousandths of the whole command.
constexpr int BarSteps = 1000;
// Files below this size go by too fast for their bytes to be worth showing.
constexpr std::int64_t BytesShownFrom = 16LL << 20;
constexpr double BytesPerMebibyte = 1024.0 * 1024.0;
// Wide enough for a usual file name, so that the dialog keeps its size from file to file.
constexpr int DialogMinimumWidth = 320;

QString mebibytes(std::int64_t bytes) { return QString::number(static_cast<double>(bytes) / BytesPerMebibyte, 'f', 1); }

// Escape pressed in `window` while the progress dialog shows: the dialog
// has a shortcut of its own for Escape, which serves only where it has the
// focus; a desktop may show it and leave the focus in the window, which
// stays live.
class EscapeInWindow : public QObject {
public:
    EscapeInWindow(QWidget* window, QProgressDialog& dialog, std::function<void()> cancel)
        : window_(window), dialog_(dialog), cancel_(std::move(cancel)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && dialog_.isVisible()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && widget != nullptr
                && widget->window() == window_) {
                cancel_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    QProgressDialog& dialog_;
    std::function<void()> cancel_;
};

}  // namespace

LongWork::LongWork(QWidget* window, QString title, Cancel cancel)
    : window_(window), title_(std::move(title)), cancel_(cancel) {}

LongWork::~LongWork() = default;

void LongWork::fileStarted(int done, int total, const std::string& name)
{
    const std::lock_guard lock(figuresMutex_);
    fileName_ = name;
    filesDone_ = done;
    filesTotal_ = total;
    bytesDone_ = 0;
    bytesTotal_ = 0;
}

void LongWork::bytesCopied(std::int64_t done, std::int64_t total)
{
    const std::lock_guard lock(figuresMutex_);
    bytesDone_ = done;
    bytesTotal_ = total;
}

void LongWork::filesDone()
{
    // Queued behind every line the work has posted, and ahead of its boxes.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (dialog_) {
                dialog_->setMinimumDuration(std::numeric_limits<int>::max());
                dialog_->hide();
                dialog_ = nullptr;
            }
        },
        Qt::QueuedConnection);
}

void LongWork::showFigures(QProgressDialog& dialog)
{
    const std::lock_guard lock(figuresMutex_);
    QString text = title_;
    if (!fileName_.empty())
        text += "\n" + QString::fromStdString(fileName_);
    if (filesTotal_ > 1)
        text += "\n" + tr("%1 of %2 files").arg(filesDone_).arg(filesTotal_);
    double fileShare = 0;
    if (bytesTotal_ >= BytesShownFrom) {
        text += "\n" + tr("%1 of %2 MiB").arg(mebibytes(bytesDone_), mebibytes(bytesTotal_));
        fileShare = static_cast<double>(bytesDone_) / static_cast<double>(bytesTotal_);
    }
    dialog.setLabelText(text);
    if (filesTotal_ > 0)
        dialog.setValue(static_cast<int>((filesDone_ + fileShare) / filesTotal_ * (BarSteps - 1)));
}

void LongWork::run(const std::function<void(kelbrin::Progress&)>& work)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    QProgressDialog dialog(title_, tr("Cancel"), 0, BarSteps, window_);
    dialog.setWindowTitle(title_);
    // Shown by its own timer once the work has lasted that long; the value
    // never reaches the end, so it never closes itself.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(DialogDelayMilliseconds);
    // Starts that timer also for work that tells no figures, which never
    // sets a value of its own.
    dialog.setValue(dialog.minimum());
    dialog.setMinimumWidth(DialogMinimumWidth);
    connect(&dialog, &QProgressDialog::canceled, this, [this] { cancelled_ = true; });
    dialog_ = &dialog;

    EscapeInWindow escape(window_, dialog, [this, &dialog] {
        cancelled_ = true;
        dialog.cancel();
    });
    if (cancel_ == Cancel::Offered)
        QApplication::instance()->installEventFilter(&escape);
    else
        dialog.setCancelButton(nullptr);

    QTimer refresh;
    connect(&refresh, &QTimer::timeout, this, [this, &dialog] {
        // Escape and the title bar's close button cancel too.
        if (dialog.wasCanceled())
            cancelled_ = true;
        if (dialog_)
            showFigures(dialog);
    });
    refresh.start(RefreshMilliseconds);

    QEventLoop loop;
    // What the work throws is thrown again here, where the window's handlers
    // report it, rather than ending the program on the work's thread.
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([this, &work, &failure] {
        try {
            work(*this);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();

    refresh.stop();
    dialog_ = nullptr;
    dialog.hide();
    QApplication::restoreOverrideCursor();
    if (failure)
        std::rethrow_exception(failure);
}
