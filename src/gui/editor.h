// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/controls/cutpositionedit.h"
#include "commands/editor/editoutput.h"
#include "commands/editor/filepair.h"
#include "files/copy.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelbrin {
class Progress;
class File;
class Prompts;
class StatusLog;
}  // namespace kelbrin

// The cut and join editor. One instance lives for the whole run, hidden
// except while the Edit button shows it. The pair it edits is loaded while
// it is hidden and stays open, for reading only, until it hides again.
class TFormEditor : public QDialog {
    Q_OBJECT

public:
    explicit TFormEditor(kelbrin::Prompts& prompts, QWidget* parent = nullptr);
    ~TFormEditor() override;

    // Opens one or two files of `folder` (an empty `second` means one) and
    // fills the labels and the output base name. False, after a box that
    // tells why, when a file cannot be edited: the dialog must not be shown.
    bool LoadFiles(const std::filesystem::path& folder, const std::string& first, const std::string& second,
                   kelbrin::StatusLog& statusLog);

    void ButtonInvertClick();
    // Each closes the dialog with OK once its files are written; a failure
    // is shown in a box and the dialog stays open with the pair loaded.
    void ButtonCutClick();
    void ButtonJoinClick();
    // Closes the pair.
    void FormHide();

    // Finalises the header of a complete wrapped file.
    bool UpdateWaveHeader(kelbrin::File& file);

    // The cut position as Cut reads it, unfilled places as blanks.
    QString cutPositionText() const;
    const kelbrin::FilePair& pair() const { return pair_; }

    QFrame* Dati = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* LabelFileName1 = nullptr;
    QLabel* LabelFileName2 = nullptr;
    QLabel* LabelLength1 = nullptr;
    QLabel* LabelLength2 = nullptr;
    QLineEdit* EditNewFileName = nullptr;
    QPushButton* ButtonInvert = nullptr;
    QFrame* PanelCut = nullptr;
    CutPositionEdit* MaskEditCut = nullptr;
    QPushButton* ButtonCut = nullptr;
    QFrame* PanelJoin = nullptr;
    QCheckBox* CheckBoxAdjust = nullptr;
    QPushButton* ButtonJoin = nullptr;
    // Between the cut and join panels: Cut and Join gaplessly.
    QCheckBox* CheckBoxGapless = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createControls();
    void arrangeTabOrder();
    void connectHandlers();
    // Shows the rows of the pair in the order they stand.
    void showPair();
    // Gapless follows File 1: the user's choice for the standard stream, on
    // and fixed for any other; Adjust only joins without it.
    void showGaplessChoice();
    void gaplessToggled(bool checked);
    kelbrin::EditStyle editStyle() const;
    // Runs Cut or Join off the window's thread, with progress and Cancel.
    kelbrin::EditOutcome runLong(
        const QString& title, const std::function<kelbrin::EditOutcome(kelbrin::CopyBuffer&, kelbrin::Progress&)>& edit);
    void finishEdit(const kelbrin::EditOutcome& outcome);

    kelbrin::Prompts& prompts_;
    kelbrin::StatusLog* statusLog_ = nullptr;
    kelbrin::FilePair pair_;
};

extern TFormEditor* FormEditor;
