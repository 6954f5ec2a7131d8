// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/controls/cutpositionedit.h"
#include "gui/controls/editdrop.h"
#include "gui/editor.h"
#include "gui/kelbrin.h"
#include "editor_fixtures.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelbrin::test;

namespace {

// Drives the main window and the editor as a keyboard or screen reader user would, and checks what
// they expose and what they do. The first helpers read the accessible texts Qt reports for a
// control, gather the controls worth naming, and list those left without a name. The fixture opens
// a temporary folder in the main window and records the boxes it would show. The key tests send
// presses to a focused control, then read the outcome from the widgets, the recorded boxes or the
// folder.
QString accessibleText(QWidget* control, QAccessible::Text text)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(text) : QString();
}

QString accessibleName(QWidget* control) { return accessibleText(control, QAccessible::Name); }

// Every control a user can reach or read: what takes the focus, and the
// labels that show a text (the editor's value labels are empty until loaded).
QList<QWidget*> controlsOf(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // Qt gives inner widgets of its own names that begin with "qt_". A control without an
        // object name is passed over too, so a new one needs a name to be checked.
        if (widget->objectName().isEmpty() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const auto* label = qobject_cast<QLabel*>(widget);
        // The focus policy is a set of bits: StrongFocus and WheelFocus include TabFocus,
        // ClickFocus does not, hence the test by mask.
        if ((widget->focusPolicy() & Qt::TabFocus) || (label && !label->text().isEmpty()))
            controls << widget;
    }
    return controls;
}

// Returns object names rather than a count, so that a failed check prints which controls lack a
// name. A name made only of spaces counts as missing.
QStringList unnamedControls(QWidget& window)
{
    QStringList unnamed;
    for (QWidget* control : controlsOf(window))
        if (accessibleName(control).trimmed().isEmpty())
            unnamed << control->objectName();
    return unnamed;
}

class Keyboard : public testing::Test {
protected:
    Keyboard() { window.openFolder(folder.path()); }

    int selectedCount() const { return static_cast<int>(window.FileListBox->selectedItems().size()); }

    // The window keeps working with the prompts it is given, so it is declared after them: members
    // are built in this order and destroyed in reverse.
    TempFolder folder;
    RecordingPrompts prompts;
    TKelbrin window{prompts};
};

}  // namespace

TEST_F(Keyboard, EveryControlOfTheMainWindowHasAnAccessibleName)
{
    // The exact count guards the next check, which would pass on an empty list. Adding or removing
    // a named control in the window means changing this number.
    EXPECT_EQ(controlsOf(window).size(), 23) << "the 19 controls that take the focus, the 4 labels";
    EXPECT_TRUE(unnamedControls(window).isEmpty()) << unnamedControls(window).join(QLatin1Char(' ')).toStdString();

    const std::pair<QWidget*, const char*> named[] = {
        {window.Artist, "Artist"},         {window.Album, "Album"},
        {window.Year, "Year"},             {window.Comment, "Comment"},
        {window.FileListBox, "Files"},     {window.DirectoryListBox, "Folders"},
        {window.Errors, "Status log"},     {window.SetTag, "Set Tag"},
        {window.Previous, "Previous"},     {window.ButtontoMp3, "to Mp3"},
    };
    for (const auto& [control, name] : named)
        EXPECT_EQ(accessibleName(control), QString::fromLatin1(name)) << control->objectName().toStdString();

    // A selector's name is the entry it shows, on Linux; its purpose is told too.
    window.FormPaint();
    // The description is compared exactly, while the name only has to be there, as it varies with
    // the platform and the entry shown.
    for (const auto& [selector, purpose] :
         {std::pair<QWidget*, const char*>{window.DriveComboBox, "Volume"}, {window.FilterComboBox, "File type"}}) {
        EXPECT_EQ(accessibleText(selector, QAccessible::Description), QString::fromLatin1(purpose));
        EXPECT_FALSE(accessibleName(selector).isEmpty()) << purpose;
    }
}

TEST_F(Keyboard, EveryControlOfTheEditorHasAnAccessibleName)
{
    TFormEditor editor(prompts);
    EXPECT_TRUE(unnamedControls(editor).isEmpty()) << unnamedControls(editor).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(accessibleName(editor.EditNewFileName), "Output name");
    EXPECT_EQ(accessibleName(editor.MaskEditCut), "Cut position");
    EXPECT_EQ(accessibleName(editor.ButtonCut), "Cut");
    EXPECT_EQ(accessibleName(editor.CheckBoxAdjust), "Adjust");
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonAndNothingFromAField)
{
    for (const char* name : {"a.mp3", "b.mp3"})
        folder.write(name, bytesOf("x"));
    window.FormPaint();
    window.show();

    // With nothing selected, any command that ran would ask to choose a file.
    for (QWidget* field : std::initializer_list<QWidget*>{window.Artist, window.Album, window.Year, window.Comment}) {
        field->setFocus();
        // Return is the key of the main block and Enter that of the keypad. Qt reports them as
        // different keys, so both are tried.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
    }
    // That nothing happens cannot be polled for, so the test waits a fixed time in which a delayed
    // button press would have shown itself.
    QTest::qWait(250);
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(selectedCount(), 0);

    window.SelectAll->setFocus();
    QTest::keyClick(window.SelectAll, Qt::Key_Return);
    // The press may take effect only after keyClick returns, so the result is polled until both
    // files are selected.
    QTRY_COMPARE(selectedCount(), 2);

    // With the selection gone, Set Tag answers with its error box, which proves that the button
    // ran without changing a file.
    window.FileListBox->clearSelection();
    window.SetTag->setFocus();
    QTest::keyClick(window.SetTag, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes.front(), "error: Choose the file");
}

TEST_F(Keyboard, EnterPressesTheFocusedButtonOfTheEditorAndNothingFromItsFields)
{
    folder.write("a.mp3", standardStream(100'000));
    folder.write("b.mp3", standardStream(200'000));
    FakeStatusLog statusLog;
    TFormEditor editor(prompts);
    ASSERT_TRUE(editor.LoadFiles(folder.path(), "a.mp3", "b.mp3", statusLog));
    editor.show();
    // Taken after loading, so that the comparison below shows only what Enter in a field might
    // have written.
    const auto before = folder.names();

    // A dialog can hand Return from a field to its default button; here the editor has to stay
    // open and write nothing.
    for (QWidget* field : std::initializer_list<QWidget*>{editor.EditNewFileName, editor.MaskEditCut}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
    }
    QTest::qWait(250);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(folder.names(), before);

    editor.ButtonInvert->setFocus();
    QTest::keyClick(editor.ButtonInvert, Qt::Key_Return);
    QTRY_COMPARE(editor.LabelFileName1->text(), QStringLiteral("b.mp3"));

    // The output name below puts b before a, so it also proves that the join used the inverted
    // order.
    editor.ButtonJoin->setFocus();
    QTest::keyClick(editor.ButtonJoin, Qt::Key_Return);
    QTRY_VERIFY(!editor.isVisible());
    EXPECT_TRUE(folder.exists("b + a.wav"));
}

TEST_F(Keyboard, CtrlQClosesTheMainWindow)
{
    window.show();
    // Qt matches a shortcut against the active window, so the window must be active before the
    // keys are sent.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.Artist->setFocus();
    QTest::keyClick(window.Artist, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window.isVisible());
}
