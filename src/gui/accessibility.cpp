// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/accessibility.h"

#include "gui/controls/cutpositionedit.h"
#include "gui/controls/editdrop.h"
#include "gui/editor.h"
#include "gui/kelbrin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QShortcut>

#include <utility>

namespace {

QString windowText(const char* text) { return QCoreApplication::translate("TKelbrin", text); }
QString editorText(const char* text) { return QCoreApplication::translate("TFormEditor", text); }

}  // namespace

void makeAccessible(TKelbrin& window)
{
    // The fields stand beside their labels without being their buddies, so
    // they take the labels' captions as names.
    window.Artist->setAccessibleName(window.Label1->text());
    window.Album->setAccessibleName(window.Label2->text());
    window.Year->setAccessibleName(window.Label3->text());
    window.Comment->setAccessibleName(window.Label4->text());
    window.FileListBox->setAccessibleName(windowText("Files"));
    window.DirectoryListBox->setAccessibleName(windowText("Folders"));
    // On Linux a selector is known by the entry it shows; its purpose goes
    // into the description, which screen readers speak after it.
    for (const auto& [selector, purpose] : {std::pair{window.DriveComboBox, windowText("Volume")},
                                            std::pair{window.FilterComboBox, windowText("File type")}}) {
        selector->setAccessibleName(purpose);
        selector->setAccessibleDescription(purpose);
    }
    window.Errors->setAccessibleName(windowText("Status log"));

    // Closing the window stops the work in hand first, as the close box does.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    QObject::connect(quit, &QShortcut::activated, &window, &QWidget::close);
}

void makeAccessible(TFormEditor& editor)
{
    editor.EditNewFileName->setAccessibleName(editorText("Output name"));
    editor.MaskEditCut->setAccessibleName(editorText("Cut position"));
}
