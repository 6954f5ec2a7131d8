// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/folderbrowser.h"

#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/folderlisting.h"
#include "files/recovery.h"
#include "frontend/filefilters.h"
#include "gui/folderdelegate.h"
#include "gui/longwork.h"
#include "gui/views.h"
#include "texts/messages.h"
#include "gui/batch/interfaces.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QSet>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// How often the file list follows a folder that changes on disk.
constexpr std::chrono::milliseconds ShortestFollowInterval(250);
constexpr int FollowTimeShare = 12;

QString displayName(const std::string& name) { return QString::fromStdString(name); }

QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

FolderBrowser::FolderBrowser(const Controls& controls, kelbrin::Prompts& prompts, QObject* parent)
    : QObject(parent),
      controls_(controls),
      prompts_(prompts),
      fileList_(std::make_unique<ListWidgetFileList>(
          controls.files, [this] { return folder_; }, [this] { reReadFileList(); })),
      watcher_(new QFileSystemWatcher(this)),
      changeDelay_(new QTimer(this)),
      mask_(latin1(kelbrin::filters::All.front().mask))
{
    changeDelay_->setSingleShot(true);
    changeDelay_->setInterval(ShortestFollowInterval);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderBrowser::folderChangedOnDisk);
    connect(changeDelay_, &QTimer::timeout, this, &FolderBrowser::followChangesOnDisk);

    connect(&controls_.folders, &QListWidget::itemDoubleClicked, this, &FolderBrowser::openFolderItem);
    // Enter does what a double click does. It is taken before the list sees
    // it: whether a list "activates" an item on one click or two depends on
    // the desktop, and a single click must never open a folder.
    controls_.folders.installEventFilter(this);
    connect(&controls_.volumes, &QComboBox::activated, this,
            [this](int index) { open(controls_.volumes.itemData(index).toString().toStdString()); });
}

FolderBrowser::~FolderBrowser() = default;

void FolderBrowser::openFolderItem(QListWidgetItem* item)
{
    const std::filesystem::path folder = FolderDelegate::pathOf(item);
    emit folderChosen(folder);
    open(folder);
}

bool FolderBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &controls_.folders && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (QListWidgetItem* item = controls_.folders.currentItem())
                openFolderItem(item);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FolderBrowser::open(const std::filesystem::path& folder)
{
    if (std::string whyNot; follow(folder, &whyNot)) {
        selectCurrentVolume();
    } else {
        // The folder may have gone since it was listed: say so, and list what is there now.
        prompts_.error(kelbrin::messages::withReason(kelbrin::messages::cannotOpen(kelbrin::utf8FromPath(folder)), whyNot));
    }
    reRead();
}

bool FolderBrowser::follow(const std::filesystem::path& folder, std::string* whyNot)
{
    const auto refuse = [whyNot](std::string reason) {
        if (whyNot)
            *whyNot = std::move(reason);
        return false;
    };
    // The folder as the user reached it, through any link on the way: its
    // playlists are named and placed after what the user sees.
    std::error_code error;
    std::filesystem::path shown = std::filesystem::absolute(folder, error).lexically_normal();
    if (error)
        return refuse(kelbrin::reasonForError(error.value()).words);
    if (!shown.has_filename() && shown != shown.root_path())
        shown = shown.parent_path();
    if (!std::filesystem::is_directory(shown, error))
        return refuse((error ? kelbrin::reasonForError(error.value()) : kelbrin::Reason::NotAFolder).words);
    // A folder that cannot be listed would show as empty and say nothing.
    if (std::filesystem::directory_iterator(shown, error); error)
        return refuse(kelbrin::reasonForError(error.value()).words);
    if (!watcher_->directories().isEmpty())
        watcher_->removePaths(watcher_->directories());
    folder_ = shown;
    // A folder opened again is recovered again, whatever was left before.
    leftAfterRecovery_.clear();
    watcher_->addPath(QString::fromStdString(folder_.string()));
    return true;
}

void FolderBrowser::setMask(const QString& mask)
{
    mask_ = mask;
    reReadFileList();
}

void FolderBrowser::reRead()
{
    if (held_)
        return;
    reReadFolderList();
    reReadFileList();
}

void FolderBrowser::fillVolumes()
{
    controls_.volumes.clear();
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath()))
            roots.append(volume.rootPath());
    }
    roots.sort();
    for (const QString& root : roots)
        controls_.volumes.addItem(QDir::toNativeSeparators(root), root);
    selectCurrentVolume();
}

void FolderBrowser::selectCurrentVolume()
{
    const QString root = QStorageInfo(QString::fromStdString(folder_.string())).rootPath();
    controls_.volumes.setCurrentIndex(controls_.volumes.findData(root));
}

void FolderBrowser::selectAll()
{
    // One range for the whole list: selecting item by item merges every item
    // into the selection so far, which takes minutes for a large folder.
    QListWidget& files = controls_.files;
    const int count = files.count();
    if (count == 0)
        return;
    const QAbstractItemModel* model = files.model();
    files.selectionModel()->select(QItemSelection(model->index(0, 0), model->index(count - 1, 0)),
                                   QItemSelectionModel::Select);
}

void FolderBrowser::reReadFolderList()
{
    QListWidget& folders = controls_.folders;
    folders.clear();
    std::vector<std::filesystem::path> chain;
    for (std::filesystem::path folder = folder_;; folder = folder.parent_path()) {
        chain.insert(chain.begin(), folder);
        if (folder == folder.root_path() || folder.parent_path() == folder)
            break;
    }
    // Asked of the style once, not once per folder: a large folder has thousands.
    const QIcon openIcon = folders.style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = folders.style()->standardIcon(QStyle::SP_DirClosedIcon);
    int depth = 0;
    for (const std::filesystem::path& folder : chain) {
        const std::string name = folder == folder.root_path() ? folder.string() : folder.filename().string();
        folders.addItem(FolderDelegate::createItem(displayName(name), folder, depth++, openIcon));
    }
    folders.setCurrentRow(folders.count() - 1);
    for (const std::string& name : kelbrin::listSubfolders(folder_))
        folders.addItem(FolderDelegate::createItem(displayName(name), folder_ / name, depth, closedIcon));
}

std::vector<std::string> FolderBrowser::readFileNames()
{
    kelbrin::FolderListing listing = kelbrin::listFolder(folder_, mask_.toStdString());
    // Recovery may put back or remove files the listing saw: the list shows
    // the folder as recovery left it.
    // What recovery could not take up (a file it cannot put back, a
    // temporary file someone holds) is not taken up again on every re-read:
    // its own writes would bring the next one, and the next line.
    if (!listing.leftovers.empty() && listing.leftovers != leftAfterRecovery_ && recoverLeftovers()) {
        listing = kelbrin::listFolder(folder_, mask_.toStdString());
        leftAfterRecovery_ = listing.leftovers;
    }
    return std::move(listing.names);
}

bool FolderBrowser::recoverLeftovers()
{
    // A command reads the list again from inside its own long work: a second
    // one there would run beside it, and its lines would come before the
    // command's.
    if (held_) {
        recoveryAfterCommand_ = true;
        return false;
    }
    // The window stays live while recovery runs, and the watcher sees what
    // recovery changes: the list is read once more when it has ended.
    if (recovering_) {
        readAfterRecovery_ = true;
        return false;
    }
    for (const kelbrin::RecoveryReport& report : recover({folder_}))
        emit recovered(report);
    if (readAfterRecovery_) {
        readAfterRecovery_ = false;
        changeDelay_->start();
    }
    return true;
}

std::vector<kelbrin::RecoveryReport> FolderBrowser::recover(const std::vector<std::filesystem::path>& folders)
{
    struct Running {
        explicit Running(FolderBrowser& browser) : browser_(browser)
        {
            browser_.recovering_ = true;
            emit browser_.recoveryRunning(true);
        }
        ~Running()
        {
            browser_.recovering_ = false;
            emit browser_.recoveryRunning(false);
        }
        FolderBrowser& browser_;
    };
    QElapsedTimer took;
    took.start();
    std::vector<kelbrin::RecoveryReport> reports;
    {
        const Running running(*this);
        LongWork work(controls_.files.window(), latin1(kelbrin::messages::PuttingBack), LongWork::Cancel::NotOffered);
        work.run([&folders, &reports](kelbrin::Progress&) {
            for (const std::filesystem::path& folder : folders)
                if (kelbrin::RecoveryReport report = kelbrin::recoverFolder(folder); report.saysAnything())
                    reports.push_back(std::move(report));
        });
    }
    recoveryTook_ += std::chrono::milliseconds(took.elapsed());
    return reports;
}

void FolderBrowser::recoverBeforeCommand(bool alsoFolderAbove)
{
    if (held_ || recovering_)
        return;
    std::vector<std::filesystem::path> folders{folder_};
    if (alsoFolderAbove && folder_.has_relative_path())
        folders.push_back(folder_.parent_path());
    std::erase_if(folders, [](const std::filesystem::path& folder) { return kelbrin::listLeftovers(folder).empty(); });
    if (folders.empty())
        return;
    for (kelbrin::RecoveryReport& report : recover(folders))
        reportsAfterCommand_.push_back(std::move(report));
    leftAfterRecovery_ = kelbrin::listLeftovers(folder_);
    // The command takes its selection from the list as recovery left it.
    reReadFileListKeepingSelection();
}

void FolderBrowser::reReadFileList() { showFiles(readFileNames()); }

void FolderBrowser::showFiles(const std::vector<std::string>& names)
{
    QListWidget& files = controls_.files;
    files.clear();
    for (const std::string& name : names) {
        auto* item = new QListWidgetItem(displayName(name));
        item->setData(ListWidgetFileList::NameRole, QByteArray::fromStdString(name));
        files.addItem(item);
    }
}

bool FolderBrowser::showsFiles(const std::vector<std::string>& names) const
{
    const QListWidget& files = controls_.files;
    if (static_cast<std::size_t>(files.count()) != names.size())
        return false;
    for (int i = 0; i < files.count(); ++i) {
        if (files.item(i)->data(ListWidgetFileList::NameRole).toByteArray()
            != QByteArray::fromStdString(names[static_cast<std::size_t>(i)]))
            return false;
    }
    return true;
}

void FolderBrowser::reReadFileListKeepingSelection()
{
    // Most changes on disk leave the names alone: a command has already
    // read the list again, or a file's bytes changed. Building the list
    // anew is the costly part, so it is done only when the names differ.
    const std::vector<std::string> names = readFileNames();
    if (showsFiles(names))
        return;
    QListWidget& files = controls_.files;
    QSet<QByteArray> selected;
    for (const QListWidgetItem* item : files.selectedItems())
        selected.insert(item->data(ListWidgetFileList::NameRole).toByteArray());
    showFiles(names);
    // Runs of kept entries become ranges, selected in one call, for the same
    // reason as in selectAll().
    const QAbstractItemModel* model = files.model();
    QItemSelection kept;
    for (int i = 0, runStart = -1; i <= files.count(); ++i) {
        const bool keep = i < files.count()
            && selected.contains(files.item(i)->data(ListWidgetFileList::NameRole).toByteArray());
        if (keep && runStart < 0)
            runStart = i;
        if (!keep && runStart >= 0) {
            kept.append(QItemSelectionRange(model->index(runStart, 0), model->index(i - 1, 0)));
            runStart = -1;
        }
    }
    if (!kept.isEmpty())
        files.selectionModel()->select(kept, QItemSelectionModel::Select);
}

void FolderBrowser::holdForCommand()
{
    held_ = true;
    changedWhileHeld_ = false;
    recoveryAfterCommand_ = false;
}

void FolderBrowser::releaseAfterCommand()
{
    held_ = false;
    // Said after the command's own lines, which begin with a cleared log.
    for (const kelbrin::RecoveryReport& report : std::exchange(reportsAfterCommand_, {}))
        emit recovered(report);
    if (changedWhileHeld_ || recoveryAfterCommand_) {
        changedWhileHeld_ = false;
        recoveryAfterCommand_ = false;
        reReadFileListKeepingSelection();
        emit changesFollowed();
    }
}

void FolderBrowser::folderChangedOnDisk()
{
    if (held_) {
        changedWhileHeld_ = true;
        return;
    }
    if (!changeDelay_->isActive())
        changeDelay_->start();
}

void FolderBrowser::followChangesOnDisk()
{
    if (held_) {
        changedWhileHeld_ = true;
        return;
    }
    QElapsedTimer took;
    took.start();
    recoveryTook_ = {};
    reReadFileListKeepingSelection();
    // The list follows for at most a tenth of the time it takes to read;
    // recovery is rare, and no reason to follow a folder less often.
    const auto spent = std::chrono::milliseconds(took.elapsed()) - recoveryTook_;
    changeDelay_->setInterval(std::max(ShortestFollowInterval, spent * FollowTimeShare));
    emit changesFollowed();
}
