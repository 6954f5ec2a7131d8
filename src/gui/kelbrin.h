// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/folderbrowser.h"

#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TEditDrop;
class PlainTextStatusLog;
class ElasticLayout;
class LongWork;

namespace kelbrin::window {
struct WindowContext;
}

namespace kelbrin {
class FileList;
class Prompts;
class StatusLog;
}  // namespace kelbrin

// The main window: the folder browser, the command buttons, the tag fields
// and the status log. Every command is one of its handlers (in
// kelbrincommands.cpp); the work itself is done by the core, and the window
// shows what the core reports.
class TFormEditor;

class TKelbrin : public QWidget {
    Q_OBJECT

public:
    // Shows `folder` first (a file's own folder when it names a file); with
    // none, or one that cannot be opened, the folder the program started in.
    explicit TKelbrin(kelbrin::Prompts& prompts, const std::filesystem::path& folder = {},
                      QWidget* parent = nullptr);
    ~TKelbrin() override;

    // The folder that the browser shows.
    std::filesystem::path currentFolder() const;
    void openFolder(const std::filesystem::path& folder);
    // Which files the file list shows, as a mask such as "*.mp3;*.wav".
    void setMask(const QString& mask);
    // The editor that Edit loads and opens; without one Edit does nothing.
    void useEditor(TFormEditor& editor) { editor_ = &editor; }
    FolderBrowser& browser() { return *browser_; }

    // Handlers.
    void FormPaint();
    void SelectAllClick();
    void ConvertClick();
    void ButtontoMp3Click();
    void ButtonEditClick();
    void SetTagClick();
    void PreviousClick();
    void DirectoryListBoxDblClick(const std::filesystem::path& folder);
    void Createm3uClick();
    void RemoveExclClick();
    void RemoveExclExclsClick();

    // The controls, named as on screen.
    QListWidget* FileListBox = nullptr;
    QListWidget* DirectoryListBox = nullptr;
    QComboBox* DriveComboBox = nullptr;
    QPushButton* Convert = nullptr;
    QPushButton* RemoveExcl = nullptr;
    TEditDrop* Artist = nullptr;
    TEditDrop* Album = nullptr;
    TEditDrop* Year = nullptr;
    TEditDrop* Comment = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* SetTag = nullptr;
    QComboBox* FilterComboBox = nullptr;
    QPushButton* SelectAll = nullptr;
    QPlainTextEdit* Errors = nullptr;
    QPushButton* Createm3u = nullptr;
    QFrame* Panel1 = nullptr;
    QCheckBox* Previous = nullptr;
    QPushButton* RemoveExclExcls = nullptr;
    QCheckBox* NoName = nullptr;
    QPushButton* ButtonEdit = nullptr;
    QPushButton* ButtontoMp3 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    void arrangeForResizing();
    void setTabOrder();
    void connectHandlers();
    // The status log says what recovering the folder did, a line for each
    // interrupted command and for each file it could not or would not put back.
    void sayRecovered(const kelbrin::RecoveryReport& report);
    // No command starts while recovery changes the folder.
    void holdCommandsWhileRecovering(bool recovering) { enableCommands(!recovering); }
    // Runs a command off the window's thread; `title` names it in the progress dialog.
    void runCommand(const QString& title, const std::function<void(kelbrin::window::WindowContext&)>& command,
                    bool alsoFolderAbove = false);
    // The buttons that start commands: off while one runs.
    void enableCommands(bool enabled);

    // Marks a command as running for as long as it lasts, also when it throws.
    struct CommandScope {
        explicit CommandScope(TKelbrin& window) : window_(window)
        {
            window_.browser_->holdForCommand();
            window_.enableCommands(false);
        }
        ~CommandScope()
        {
            window_.enableCommands(true);
            window_.browser_->releaseAfterCommand();
        }
        TKelbrin& window_;
    };

    kelbrin::Prompts& prompts_;
    TFormEditor* editor_ = nullptr;
    FolderBrowser* browser_ = nullptr;
    std::unique_ptr<PlainTextStatusLog> statusLogView_;
    std::unique_ptr<ElasticLayout> layout_;
    LongWork* runningWork_ = nullptr;
    bool closeRequested_ = false;
};

extern TKelbrin* Kelbrin;
