// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/kelbrin.h"
#include "formats/riff/waveheader.h"
#include "gui/editor.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kelbrin::test;

namespace {

// Drives the Edit command of TKelbrin from the file list, through TFormEditor, to the files on
// disk. The tests write streams into folder, pick them with select, and call edit, which clicks
// ButtonEdit and acts on the dialog from a timer. What follows is judged by dialogShown, the
// recorded message boxes, the list and the written bytes. select has to come before edit, because
// the command works on the selected rows.
class MainWindowEdit : public testing::Test {
protected:
    MainWindowEdit()
    {
        // The window gets the fixture's own editor, so that edit can inspect and close the very
        // dialog that ButtonEdit opens.
        window.useEditor(editor);
        window.openFolder(folder.path());
    }

    void select(const QStringList& names)
    {
        // The files were written after the constructor opened the folder, so the list is read
        // again before its items are matched.
        window.FormPaint();
        for (int i = 0; i < window.FileListBox->count(); ++i) {
            QListWidgetItem* item = window.FileListBox->item(i);
            item->setSelected(names.contains(item->text()));
        }
    }

    // Presses Edit; `whileOpen` runs once the dialog is up, and must close it.
    void edit(const std::function<void()>& whileOpen)
    {
        bool ran = false;
        // Queued before the click, because the click does not return while the dialog is open; the
        // timer fires inside the dialog's event loop.
        QTimer::singleShot(0, &editor, [&] {
            ran = editor.isVisible();
            if (ran)
                whileOpen();
            // Closes a dialog that whileOpen left open, as edit([] {}) relies on; otherwise the
            // click would not return.
            if (editor.isVisible())
                editor.reject();
        });
        QTest::mouseClick(window.ButtonEdit, Qt::LeftButton);
        dialogShown = ran;
    }

    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < window.FileListBox->count(); ++i)
            names << window.FileListBox->item(i)->text();
        return names;
    }

    TempFolder folder;
    RecordingPrompts prompts;
    TKelbrin window{prompts};
    TFormEditor editor{prompts, &window};
    bool dialogShown = false;
};

}  // namespace

TEST_F(MainWindowEdit, AskForOneOrTwoFiles)
{
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        folder.write(name, standardStream(2'000));
    for (const QStringList& selection : {QStringList{}, QStringList{"a.mp3", "b.mp3", "c.mp3"}}) {
        select(selection);
        window.Errors->setPlainText("old");
        prompts.boxes.clear();
        edit([] {});
        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: Choose one or two files !"});
        EXPECT_TRUE(window.Errors->toPlainText().isEmpty());
        // Only the round with three files can tell: with none selected the count is 0 either way.
        EXPECT_EQ(window.FileListBox->selectedItems().size(), selection.size()) << "the list is not re-read";
    }
}

TEST_F(MainWindowEdit, JoinTwoFilesAndSeeTheResultListed)
{
    folder.write("a.mp3", standardStream(16'000));
    folder.write("b.mp3", standardStream(32'000));
    select({"a.mp3", "b.mp3"});
    edit([&] {
        EXPECT_EQ(editor.LabelFileName1->text(), "a.mp3");
        EXPECT_EQ(editor.LabelFileName2->text(), "b.mp3");
        EXPECT_EQ(editor.EditNewFileName->text(), "a + b");
        QTest::mouseClick(editor.ButtonJoin, Qt::LeftButton);
    });
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(listed(), (QStringList{"a + b.wav", "a.mp3", "b.mp3"}));
    EXPECT_EQ(folder.read("a + b.wav").size(), kelbrin::wave::HeaderSize + 16'000 + 32'000 - 6);
}

TEST_F(MainWindowEdit, CutOneFileIntoTwo)
{
    folder.write("song.mp3", standardStream(1'600'000));
    select({"song.mp3"});
    edit([&] {
        EXPECT_EQ(editor.EditNewFileName->text(), "NewFileName");
        EXPECT_FALSE(editor.ButtonJoin->isEnabled());
        editor.MaskEditCut->setFocus();
        // Typing starts at the cursor; from position 0 the seven digits stand for 40 seconds.
        editor.MaskEditCut->setCursorPosition(0);
        QTest::keyClicks(editor.MaskEditCut, "0040000");
        QTest::mouseClick(editor.ButtonCut, Qt::LeftButton);
    });
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front();
    EXPECT_EQ(listed(), (QStringList{"NewFileName1.wav", "NewFileName2.wav", "song.mp3"}));
    // At 128 kbit/s a second takes 16,000 bytes, so 40 seconds make 640,000; the other 960,000 of
    // the 1,600,000 go to the second file.
    EXPECT_EQ(folder.read("NewFileName1.wav").size(), kelbrin::wave::HeaderSize + 640'000);
    EXPECT_EQ(folder.read("NewFileName2.wav").size(), kelbrin::wave::HeaderSize + 6 + 960'000);
}

TEST_F(MainWindowEdit, ClosingTheDialogWritesNothing)
{
    folder.write("a.mp3", standardStream(2'000));
    select({"a.mp3"});
    edit([] {});
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.mp3"});
    EXPECT_FALSE(editor.pair().isLoaded()) << "the pair is closed";
}

TEST_F(MainWindowEdit, ARefusedFileKeepsTheDialogClosedAndRefreshes)
{
    folder.write("short.mp3", standardStream(50));
    select({"short.mp3"});
    edit([] {});
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes.front().rfind("error: \"short.mp3\" is empty or not in standard mp3 format !", 0), 0u);
    // This refusal reads the list again, which drops the selection; a refusal for the number of
    // files keeps it.
    EXPECT_TRUE(window.FileListBox->selectedItems().isEmpty());
}

TEST_F(MainWindowEdit, AFirstFrameWithoutAStreamBehindItIsRefusedSayingWhatItIs)
{
    Bytes xing = standardStream(16'000);
    constexpr std::size_t RateMarkerOffset = 36;
    // Behind the 4 header bytes and 32 bytes of side information of an MPEG 1 stereo frame, so the
    // header still gives the rate and mode that the message names.
    std::copy_n(bytesOf("Xing").begin(), 4, xing.begin() + RateMarkerOffset);
    folder.write("vbr.mp3", xing);
    select({"vbr.mp3"});
    edit([] {});
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes.front(),
              "error: \"vbr.mp3\" is not in standard mp3 format !\n\n (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)"
              "\n(MPEG 1 layer 3, 128 kbit/s, 44.1 kHz, no frame behind it)");
}
