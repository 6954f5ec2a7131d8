// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/kelbrin.h"
#include "gui/controls/editdrop.h"
#include "windowsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <map>

using namespace kelbrin::test;

namespace {

// Checks the main window against a table of expected places, captions and hints, and then its
// behaviour when resized, hovered and tabbed through. The controls are found by object name, so
// the table, the window and the resize test have to agree on those names. The Controls table
// describes the window at its first size of 612 by 469, while the resize test records the actual
// places itself and compares against those. A new window is built for each test, so a change of
// size or folder does not carry over.
struct ControlRow {
    const char* name;
    // Position in the window, then width and height. QRect::right() is x + width - 1, so Label1 at
    // 8 with width 23 ends at 30.
    QRect geometry;
    // Null for a control whose caption is not checked.
    const char* caption;
    // Checked for every row: an empty string requires that the control has no hint.
    const char* hint;
};

const ControlRow Controls[] = {
    {"FileListBox", {264, 0, 345, 329}, nullptr, ""},
    {"DirectoryListBox", {0, 20, 257, 305}, nullptr, ""},
    {"DriveComboBox", {0, 0, 257, 19}, nullptr, ""},
    {"Convert", {207, 350, 52, 25}, "Convert", "Add an header to convert an .mp3 to a .wav still compressed"},
    {"RemoveExcl", {70, 350, 61, 25}, "Remove !", "Remove the final '!' from the filenames"},
    {"Artist", {40, 416, 257, 21}, nullptr, ""},
    {"Album", {352, 416, 257, 21}, nullptr, ""},
    {"Year", {40, 440, 33, 21}, nullptr, ""},
    {"Comment", {352, 440, 257, 21}, nullptr, ""},
    {"Label1", {8, 424, 23, 13}, "Artist", ""},
    {"Label2", {312, 424, 29, 13}, "Album", ""},
    {"Label3", {8, 448, 22, 13}, "Year", ""},
    {"Label4", {304, 448, 44, 13}, "Comment", ""},
    {"SetTag", {160, 440, 59, 25}, "Set Tag", "Update the TAG in the selected files"},
    {"FilterComboBox", {0, 326, 257, 21}, nullptr, ""},
    {"SelectAll", {0, 350, 61, 25}, "Select All", ""},
    {"Errors", {264, 336, 345, 65}, nullptr, ""},
    {"Createm3u", {227, 440, 70, 25}, "Create .m3u", "Create m3u playlist"},
    {"Panel1", {0, 408, 611, 2}, nullptr, ""},
    {"Previous", {80, 438, 65, 14}, "Previous", "Do not overwrite the info TAGs left blank"},
    {"RemoveExclExcls", {133, 350, 65, 25}, "Remove !!s", "Remove the final '!!s' from the filenames"},
    {"NoName", {80, 452, 65, 17}, "NoName", "Do not overwrite Title Tag with filename"},
    {"ButtonEdit", {7, 379, 52, 25}, "Edit", "Cut&Join on the selected files"},
    {"ButtontoMp3", {207, 379, 52, 25}, "to Mp3", "Remove wave headers to obtain pure .mp3 files"},
};

class MainWindowLayout : public testing::Test {
protected:
    // Declared before window, which is built with it; members are destroyed in reverse order, so
    // it also outlives the window.
    RecordingPrompts prompts;
    TKelbrin window{prompts};
};

}  // namespace

TEST_F(MainWindowLayout, EveryControlHasItsPlaceCaptionAndHint)
{
    for (const ControlRow& row : Controls) {
        SCOPED_TRACE(row.name);
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(row.name));
        // The lines below use the pointer, so a missing control ends the test here instead of
        // crashing it.
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->height(), row.geometry.height());
        // Labels may grow to the left to hold their caption in a wider font; nothing else moves.
        if (qobject_cast<QLabel*>(control)) {
            // max() makes this a lower bound: for Label1 a right edge of 30 passes and one of 29
            // fails, because the larger value is then 30.
            EXPECT_EQ(control->geometry().right(), std::max(row.geometry.right(), control->geometry().right()));
            EXPECT_EQ(control->y(), row.geometry.y());
            EXPECT_GE(control->width(), row.geometry.width());
        } else {
            EXPECT_EQ(control->geometry(), row.geometry);
        }
        if (row.caption) {
            EXPECT_EQ(captionOf(control), QString::fromLatin1(row.caption));
        }
        EXPECT_EQ(control->toolTip(), QString::fromLatin1(row.hint));
    }
}

TEST_F(MainWindowLayout, EveryCaptionFitsItsControl)
{
    for (const ControlRow& row : Controls) {
        if (!row.caption)
            continue;
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(row.name));
        // The width needed depends on the font the system supplies, so a failure names the family
        // in use.
        EXPECT_LE(widthNeeded(control), control->width())
            << row.name << " in " << QFontInfo(control->font()).family().toStdString();
    }
}

TEST_F(MainWindowLayout, LabelsDoNotRunIntoTheirFields)
{
    // right() is the last pixel inside the label, so a gap of 2 leaves at least one free pixel
    // before the field.
    constexpr int Gap = 2;
    EXPECT_LE(window.Label1->geometry().right() + Gap, window.Artist->x());
    EXPECT_LE(window.Label2->geometry().right() + Gap, window.Album->x());
    EXPECT_LE(window.Label3->geometry().right() + Gap, window.Year->x());
    EXPECT_LE(window.Label4->geometry().right() + Gap, window.Comment->x());
    EXPECT_LE(window.Label4->geometry().left(), window.Createm3u->geometry().right() + 1 + 2 * Gap);
}

TEST_F(MainWindowLayout, NoTwoControlsOverlap)
{
    // Direct children only: the inner parts of a control, such as a viewport, lie within their
    // parent and would count as overlaps.
    const auto controls = window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget* a : controls)
        for (const QWidget* b : controls)
            if (a < b && !a->isWindow() && !b->isWindow()) {
                // The pointer comparison takes each pair once and leaves out a control paired with
                // itself. Children that are windows are passed over, because their geometry is in
                // screen coordinates.
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->objectName().toStdString() << " and " << b->objectName().toStdString();
            }
}

TEST_F(MainWindowLayout, WindowSettings)
{
    EXPECT_EQ(window.windowTitle(), "Kelbrin");
    EXPECT_EQ(window.size(), QSize(612, 469));
    // The first size is also the smallest, so a layout only ever has to grow from the places in
    // the table.
    EXPECT_EQ(window.minimumSize(), QSize(612, 469));
    EXPECT_GT(window.maximumSize().width(), 612);
    EXPECT_GT(window.maximumSize().height(), 469);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window.windowIcon().isNull());
    // pixelSize() is -1 for a font set in points, so this also requires a size in pixels, the unit
    // of the table.
    EXPECT_EQ(window.font().pixelSize(), 11);

    EXPECT_EQ(window.FileListBox->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_FALSE(window.Previous->isChecked());
    EXPECT_TRUE(window.Previous->isEnabled());
    EXPECT_FALSE(window.NoName->isChecked());
    // NoName can be used only while Previous is checked, and Previous starts unchecked.
    EXPECT_FALSE(window.NoName->isEnabled());
    // The limits match the widths of the tag fields: 30 bytes for artist, album and comment, 4 for
    // the year. They bound typing; a dropped path may be longer.
    EXPECT_EQ(window.Artist->typingLimit(), 30);
    EXPECT_EQ(window.Album->typingLimit(), 30);
    EXPECT_EQ(window.Year->typingLimit(), 4);
    EXPECT_EQ(window.Comment->typingLimit(), 30);
    EXPECT_EQ(window.Errors->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(window.Errors->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_TRUE(window.Errors->isReadOnly());
}

TEST_F(MainWindowLayout, ResizingGrowsTheListsAndKeepsTheRestAtItsEdge)
{
    // Recorded from the window and not taken from Controls, because labels may be wider than their
    // row there.
    std::map<QString, QRect> first;
    for (const QWidget* control : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        first[control->objectName()] = control->geometry();
    // A hidden widget gets its resize event only when it is shown, so the window must be visible
    // before resize() can move anything.
    window.show();

    constexpr int Wider = 300;
    constexpr int Taller = 240;
    window.resize(612 + Wider, 469 + Taller);
    const auto now = [this](const char* name) {
        return window.findChild<QWidget*>(QString::fromLatin1(name))->geometry();
    };
    const auto at = [&first](const char* name) { return first.at(QString::fromLatin1(name)); };
    // The file list and the status log share the extra height, two thirds and one third.
    EXPECT_EQ(now("FileListBox"), at("FileListBox").adjusted(0, 0, Wider, 160));
    // The top moves down by 160 and the bottom by 240, so the log grows by 80 and its distance to
    // the file list stays the same.
    EXPECT_EQ(now("Errors"), at("Errors").adjusted(0, 160, Wider, Taller));
    EXPECT_EQ(now("DirectoryListBox"), at("DirectoryListBox").adjusted(0, 0, 0, Taller));
    EXPECT_EQ(now("DriveComboBox"), at("DriveComboBox"));
    // Top and bottom move by the same amount: the line keeps its height, moves down and gets
    // wider.
    EXPECT_EQ(now("Panel1"), at("Panel1").adjusted(0, Taller, Wider, Taller));
    for (const char* name : {"FilterComboBox", "SelectAll", "RemoveExcl", "RemoveExclExcls", "Convert", "ButtonEdit",
                             "ButtontoMp3", "Label1", "Artist", "Label3", "Year", "Previous", "NoName", "SetTag",
                             "Createm3u"}) {
        EXPECT_EQ(now(name), at(name).translated(0, Taller)) << name;
    }
    // These belong to the right edge and so move sideways too, without growing.
    for (const char* name : {"Label2", "Album", "Label4", "Comment"}) {
        EXPECT_EQ(now(name), at(name).translated(Wider, Taller)) << name;
    }

    // Back at the first size, every control is at its place again.
    window.resize(612, 469);
    for (const auto& [name, geometry] : first) {
        EXPECT_EQ(window.findChild<QWidget*>(name)->geometry(), geometry) << name.toStdString();
    }
}

TEST_F(MainWindowLayout, ANameTooLongForTheFileListShowsWholeInItsHint)
{
    kelbrin::test::TempFolder folder;
    const std::string longName = std::string(120, 'n') + ".mp3";
    folder.write(longName, bytesOf("x"));
    // A short name first: a list sizes its rows by the first one.
    folder.write("000 short.mp3", bytesOf("x"));
    window.openFolder(folder.path());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto hintAt = [this](int row) {
        // A hint goes away shortly after it is told to.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        // The rectangle is in viewport coordinates, so the event goes to the viewport, and only
        // its global position is mapped to the screen.
        const QRect place = window.FileListBox->visualItemRect(window.FileListBox->item(row));
        QHelpEvent help(QEvent::ToolTip, place.center(), window.FileListBox->viewport()->mapToGlobal(place.center()));
        QApplication::sendEvent(window.FileListBox->viewport(), &help);
        // A row without a hint gives an empty string. Row 1 is asked before row 0, which is why
        // the earlier hint must be gone first.
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    ASSERT_EQ(window.FileListBox->item(1)->text().toStdString(), longName);
    EXPECT_EQ(hintAt(1).toStdString(), longName);
    EXPECT_EQ(hintAt(0), QString());
    // Shortened to the list's width, not scrolled to.
    const int listWidth = window.FileListBox->viewport()->width();
    EXPECT_EQ(window.FileListBox->visualItemRect(window.FileListBox->item(1)).width(), listWidth);
    // A maximum of 0 means there is nothing to scroll to sideways.
    EXPECT_LE(window.FileListBox->horizontalScrollBar()->maximum(), 0);
}

TEST_F(MainWindowLayout, FilterEntries)
{
    const std::pair<const char*, const char*> expected[] = {
        {"audio file (*.mp3 e *.wav)", "*.mp3;*.wav"},
        {"mp3 audio file (*.mp3)", "*.mp3"},
        {"wave audio file (*.wav)", "*.wav"},
        {"All files (*.*)", "*.*"},
    };
    // Stops before the loop would index an entry that does not exist.
    ASSERT_EQ(window.FilterComboBox->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(window.FilterComboBox->itemText(i), expected[i].first);
        EXPECT_EQ(window.FilterComboBox->itemData(i).toString(), expected[i].second);
    }
    EXPECT_EQ(window.FilterComboBox->currentIndex(), 0);
}

TEST_F(MainWindowLayout, TabOrderFollowsTheLayout)
{
    // The same order as in Controls, without the four labels and Panel1.
    const QWidget* expected[] = {window.FileListBox, window.DirectoryListBox, window.DriveComboBox,
                                 window.Convert, window.RemoveExcl, window.Artist, window.Album,
                                 window.Year, window.Comment, window.SetTag, window.FilterComboBox,
                                 window.SelectAll, window.Errors, window.Createm3u, window.Previous,
                                 window.RemoveExclExcls, window.NoName, window.ButtonEdit,
                                 window.ButtontoMp3};
    // The next control that Tab reaches, passing over the parts of a control.
    const auto nextTabStop = [](const QWidget* from) {
        QWidget* next = from->nextInFocusChain();
        // Goes on past widgets that Tab does not stop at and past children of the starting
        // control. Whether a control is enabled is not asked, so NoName counts although it starts
        // disabled.
        while (!(next->focusPolicy() & Qt::TabFocus) || from->isAncestorOf(next))
            next = next->nextInFocusChain();
        return next;
    };
    // 19 controls give 18 steps; the step from the last back to the first is not checked.
    for (std::size_t i = 0; i + 1 < std::size(expected); ++i)
        EXPECT_EQ(nextTabStop(expected[i]), expected[i + 1]) << expected[i]->objectName().toStdString();
}
