// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: each runs on the selection of the file list,
// off the window's thread, and the window shows what the core tells of it.
#include "gui/kelbrin.h"

#include "commands/tag/taginputs.h"
#include "gui/batch/selectedfiles.h"
#include "gui/batch/windowbatch.h"
#include "gui/controls/editdrop.h"
#include "gui/editor.h"
#include "gui/guithread.h"
#include "gui/longwork.h"
#include "gui/views.h"
#include "texts/messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QListWidget>
#include <QPushButton>

namespace {

// Tags hold one byte per character: composed accents count as one.
std::string composed(const QString& text) { return text.normalized(QString::NormalizationForm_C).toStdString(); }
std::string composedUtf8(const std::string& text) { return composed(QString::fromStdString(text)); }
std::string tagText(const TEditDrop* field) { return composed(field->text()); }

}  // namespace

void TKelbrin::runCommand(const QString& title, const std::function<void(kelbrin::window::WindowContext&)>& command,
                          bool alsoFolderAbove)
{
    browser_->recoverBeforeCommand(alsoFolderAbove);
    {
        CommandScope scope(*this);
        FileListSnapshot fileList(browser_->fileList(), browser_->fileList(), *this);
        QueuedStatusLog statusLog(*statusLogView_, *this);
        BlockingPrompts prompts(prompts_, *this);
        LongWork work(this, title);
        // Known to closeEvent for as long as it runs, also when it throws.
        struct Running {
            Running(LongWork*& slot, LongWork& work) : slot_(slot) { slot_ = &work; }
            ~Running() { slot_ = nullptr; }
            LongWork*& slot_;
        } running(runningWork_, work);
        work.run([&](kelbrin::Progress& progress) {
            kelbrin::window::WindowContext context{fileList, statusLog, prompts, &progress};
            command(context);
        });
    }
    if (closeRequested_)
        close();
}

void TKelbrin::enableCommands(bool enabled)
{
    for (QWidget* button : std::initializer_list<QWidget*>{SelectAll, Convert, ButtontoMp3, ButtonEdit, RemoveExcl,
                                                           RemoveExclExcls, SetTag, Createm3u})
        button->setEnabled(enabled);
}

void TKelbrin::closeEvent(QCloseEvent* event)
{
    // The work in hand stops first, leaving no half-written file; the window
    // closes as soon as it has.
    if (runningWork_) {
        closeRequested_ = true;
        runningWork_->cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TKelbrin::ConvertClick() { runCommand(Convert->text(), [](auto& context) { kelbrin::window::runConvert(context); }); }

void TKelbrin::ButtontoMp3Click()
{
    runCommand(ButtontoMp3->text(), [](auto& context) { kelbrin::window::runToMp3(context); });
}

void TKelbrin::ButtonEditClick()
{
    statusLogView_->clear();
    const auto selected = FileListBox->selectedItems().size();
    if (selected != 1 && selected != 2) {
        prompts_.error(std::string(kelbrin::messages::ChooseOneOrTwoFiles));
        return;
    }
    browser_->recoverBeforeCommand(false);
    {
        CommandScope scope(*this);
        kelbrin::SelectedFiles selection(browser_->fileList(), prompts_);
        const std::string first = selection.Next();
        const std::string second = selection.Next();
        if (editor_ && editor_->LoadFiles(browser_->folder(), first, second, *statusLogView_))
            editor_->exec();
    }
    // Files written by Cut or Join show up.
    FormPaint();
}

void TKelbrin::SetTagClick()
{
    const kelbrin::TagInputs inputs{.artist = tagText(Artist),
                                    .album = tagText(Album),
                                    .year = tagText(Year),
                                    .comment = tagText(Comment),
                                    .previous = Previous->isChecked(),
                                    .noName = NoName->isChecked(),
                                    .compose = composedUtf8};
    runCommand(SetTag->text(), [&](kelbrin::window::WindowContext& context) { kelbrin::window::runSetTag(context, inputs); });
}

void TKelbrin::Createm3uClick()
{
    const std::string artist = Artist->text().toStdString();
    // A playlist goes into the folder above too.
    runCommand(
        Createm3u->text(), [&](kelbrin::window::WindowContext& context) { kelbrin::window::runCreateM3u(context, artist); },
        true);
}

void TKelbrin::RemoveExclClick()
{
    runCommand(RemoveExcl->text(), [](auto& context) { kelbrin::window::runRemoveExcl(context); });
}

void TKelbrin::RemoveExclExclsClick()
{
    runCommand(RemoveExclExcls->text(), [](auto& context) { kelbrin::window::runRemoveExclExcls(context); });
}
