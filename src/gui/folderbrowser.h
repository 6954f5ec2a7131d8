// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/recovery.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QFileSystemWatcher;
class QListWidget;
class QListWidgetItem;
class QTimer;
class ListWidgetFileList;

namespace kelbrin {
class Prompts;
}

// The main window's browser: the volume box, the folder list and the file
// list, kept in line with the folder on disk. The controls belong to the
// window, which places them; the browser fills them and follows changes.
class FolderBrowser : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QComboBox& volumes;
        QListWidget& folders;
        QListWidget& files;
    };

    FolderBrowser(const Controls& controls, kelbrin::Prompts& prompts, QObject* parent = nullptr);
    ~FolderBrowser() override;

    // The folder that the browser shows.
    const std::filesystem::path& folder() const { return folder_; }
    // Makes `folder` the shown one without reading it; false, and why in a
    // few words, when it is no folder that can be listed.
    bool follow(const std::filesystem::path& folder, std::string* whyNot = nullptr);
    // Shows `folder`, or says why it cannot and lists what is there now.
    void open(const std::filesystem::path& folder);
    // Which files the file list shows, as a mask such as "*.mp3;*.wav".
    void setMask(const QString& mask);
    // Lists the folder chain, the subfolders and the files again.
    void reRead();
    // The mounted volumes change rarely, and asking for them touches every
    // one: they are listed when the window is shown, not on every refresh.
    void fillVolumes();
    void selectAll();

    // The file list as the core's commands see it.
    ListWidgetFileList& fileList() { return *fileList_; }

    // While a command runs it reads the list it took its selection from:
    // changes on disk wait, and the list follows them when it ends.
    void holdForCommand();
    // Before a command writes in the shown folder, and for a playlist in the
    // folder above it too: what killed runs left there is recovered first,
    // and said after the command's own lines.
    void recoverBeforeCommand(bool alsoFolderAbove);
    void releaseAfterCommand();
    bool isHeld() const { return held_; }

signals:
    // A double click or Enter on a folder, just before the browser opens it.
    void folderChosen(const std::filesystem::path& folder);
    // The file list has been brought in line with the disk after a change there.
    void changesFollowed();
    // Reading the folder met what a killed run left there, and recovery
    // settled it: the report says what that did to the folder's files.
    void recovered(const kelbrin::RecoveryReport& report);
    // Recovery runs, with the window's events going on: nothing else may
    // write in the folder meanwhile.
    void recoveryRunning(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectCurrentVolume();
    void reReadFolderList();
    void reReadFileList();
    // The files of the folder that the mask shows, once what killed runs
    // left there has been recovered.
    std::vector<std::string> readFileNames();
    // Recovers the shown folder, off the window's thread; false where it has
    // to wait (a command runs, or a recovery already does) and was noted.
    bool recoverLeftovers();
    // Recovers `folders` off the window's thread: what was said of each.
    std::vector<kelbrin::RecoveryReport> recover(const std::vector<std::filesystem::path>& folders);
    void showFiles(const std::vector<std::string>& names);
    bool showsFiles(const std::vector<std::string>& names) const;
    void reReadFileListKeepingSelection();
    void folderChangedOnDisk();
    void followChangesOnDisk();
    void openFolderItem(QListWidgetItem* item);

    Controls controls_;
    kelbrin::Prompts& prompts_;
    std::unique_ptr<ListWidgetFileList> fileList_;
    QFileSystemWatcher* watcher_ = nullptr;
    // Notices of a busy folder come in floods: they are gathered, and the
    // list follows at most a few times a second, less often for a folder
    // that takes long to list.
    QTimer* changeDelay_ = nullptr;
    std::filesystem::path folder_;
    QString mask_;
    bool held_ = false;
    bool changedWhileHeld_ = false;
    // A listing met leftovers of killed runs while a command held the list:
    // recovered once the command has said its lines.
    bool recoveryAfterCommand_ = false;
    bool recovering_ = false;
    // Recovered before a command, said after it.
    std::vector<kelbrin::RecoveryReport> reportsAfterCommand_;
    // What recovery took of the time a re-read took.
    std::chrono::milliseconds recoveryTook_{0};
    // The shown folder's leftovers that its last recovery could not take up.
    std::vector<std::string> leftAfterRecovery_;
    // The list was to be read while a recovery ran: read once more after it.
    bool readAfterRecovery_ = false;
};
