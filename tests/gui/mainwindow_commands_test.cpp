// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/kelbrin.h"
#include "gui/controls/editdrop.h"
#include "files/digest.h"
#include "files/journalrecord.h"
#include "files/temporaryname.h"
#include "formats/riff/waveheader.h"
#include "childprocess.h"
#include "folderflushfault.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin::test;

namespace {

// Runs the main window's commands on real files in a temporary folder and checks the folder, the
// file list, the status log and the recorded boxes. A test usually writes files, calls FormPaint
// so that the window lists them, selects some and clicks a button. That order matters: a file
// written after the listing cannot be selected until the folder is read again. Several tests
// change the disk behind the window's back, by removing a file, locking a folder or leaving the
// journal of an ended process, to see what it reports.
class MainWindowCommands : public testing::Test {
protected:
    MainWindowCommands() { window.openFolder(folder.path()); }

    // Gives the names in the order of the rows, so comparing the result checks the sorting as well
    // as the content.
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < window.FileListBox->count(); ++i)
            names << window.FileListBox->item(i)->text();
        return names;
    }

    // Sets the state of each row, so rows not named are deselected. A name that is not listed is
    // ignored without a word, so the list has to be up to date.
    void select(const QStringList& names)
    {
        for (int i = 0; i < window.FileListBox->count(); ++i) {
            QListWidgetItem* item = window.FileListBox->item(i);
            item->setSelected(names.contains(item->text()));
        }
    }

    int selectedCount() const { return static_cast<int>(window.FileListBox->selectedItems().size()); }

    QStringList logLines() const
    {
        const QString text = window.Errors->toPlainText();
        // Splitting an empty text would give one empty string, which would look like a line in the
        // log.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The window comes last because it is built with the prompts and opens the folder; it is
    // destroyed before both.
    TempFolder folder;
    RecordingPrompts prompts;
    TKelbrin window{prompts};
};

}  // namespace

TEST_F(MainWindowCommands, ListsMatchingFilesSortedWithoutCase)
{
    // Plain byte order would put "Z.Mp3" before "b.mp3", so the mixed case shows that sorting
    // ignores it. The names also cover a hidden file, another ending and no ending at all.
    for (const char* name : {"b.mp3", "A.WAV", "c.txt", ".hidden.mp3", "Z.Mp3", "readme", "notes"})
        folder.write(name, bytesOf("x"));
    // A folder whose name matches the mask must still not be listed as a file.
    std::filesystem::create_directory(folder / "sub.mp3");
    window.FormPaint();
    EXPECT_EQ(listed(), (QStringList{"A.WAV", "b.mp3", "Z.Mp3"}));

    // All files means all: names without a dot too.
    window.setMask("*.*");
    EXPECT_EQ(listed(), (QStringList{"A.WAV", "b.mp3", "c.txt", "notes", "readme", "Z.Mp3"}));
}

TEST_F(MainWindowCommands, FolderListShowsThePathDownAndTheSubfolders)
{
    // Made in reverse order, so that finding Demo before Live shows that the subfolders are
    // sorted.
    std::filesystem::create_directory(folder / "Live");
    std::filesystem::create_directory(folder / "Demo");
    window.FormPaint();
    const int count = window.DirectoryListBox->count();
    ASSERT_GE(count, 3);
    EXPECT_EQ(window.DirectoryListBox->item(0)->text(), "/");
    // The rows are the root, each folder on the way down, the open folder, then its subfolders.
    // For /tmp/x they would be "/", "tmp", "x", "Demo", "Live", so the last two are found from the
    // end whatever the depth.
    EXPECT_EQ(window.DirectoryListBox->item(count - 2)->text(), "Demo");
    EXPECT_EQ(window.DirectoryListBox->item(count - 1)->text(), "Live");
    // The current row is the open folder, not the last one.
    EXPECT_EQ(window.DirectoryListBox->currentItem()->text(),
              QString::fromStdString(folder.path().filename().string()));
}

TEST_F(MainWindowCommands, EnterOpensAFolderAsADoubleClickDoes)
{
    std::filesystem::create_directories(folder / "Band" / "Live");
    std::filesystem::create_directories(folder / "Band" / "Demo");
    folder.write("Band/Live/song.mp3", bytesOf("x"));
    window.openFolder(folder / "Band");
    // Looks the row up by its text, since the number of folders above depends on where the
    // temporary folder lies. The name must be in the list, as front() needs a match.
    const auto rowOf = [this](const QString& name) {
        return window.DirectoryListBox->row(window.DirectoryListBox->findItems(name, Qt::MatchExactly).front());
    };
    window.DirectoryListBox->setFocus();

    // Down to the subfolder, Enter, then up to the folder above it and Enter again:
    // the tag fields follow each folder opened.
    window.DirectoryListBox->setCurrentRow(rowOf("Live"));
    QTest::keyClick(window.DirectoryListBox, Qt::Key_Return);
    // Compared with the canonical path, because the temporary folder may be reached through a
    // symbolic link.
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(folder / "Band" / "Live"));
    EXPECT_EQ(listed(), QStringList{"song.mp3"});
    // The album is taken from the open folder's name and the artist from the folder above it.
    EXPECT_EQ(window.Album->text(), "Live");
    EXPECT_EQ(window.Artist->text(), "Band");

    // After Live is opened its row is the current one and Band stands just above, so one step up
    // reaches the parent.
    QTest::keyClick(window.DirectoryListBox, Qt::Key_Up);
    QTest::keyClick(window.DirectoryListBox, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(folder / "Band"));
    EXPECT_EQ(window.Album->text(), "Band");
    EXPECT_EQ(window.Artist->text(), QString::fromStdString(folder.path().filename().string()));
}

TEST_F(MainWindowCommands, TabAndShiftTabLeaveTheStatusLog)
{
    window.show();
    window.activateWindow();
    // QApplication reports a focus widget only while one of its windows is active, so the checks
    // below depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.Errors->setPlainText("Cannot tag: a.mp3 (read-only)");
    window.Errors->setFocus();

    // A text field that takes Tab as input would keep the focus here and trap a keyboard user.
    QTest::keyClick(window.Errors, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Createm3u);
    window.Errors->setFocus();
    // Qt delivers Shift+Tab as the key Backtab with the Shift modifier.
    QTest::keyClick(window.Errors, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.SelectAll);

    // The lines can be selected and copied, but not changed.
    window.Errors->setFocus();
    QTest::keyClick(window.Errors, Qt::Key_A, Qt::ControlModifier);
    // With all the text selected, typing would replace it in a field that can be edited, so the
    // unchanged text and selection prove that it cannot.
    QTest::keyClicks(window.Errors, "typed");
    EXPECT_EQ(window.Errors->toPlainText(), "Cannot tag: a.mp3 (read-only)");
    EXPECT_EQ(window.Errors->textCursor().selectedText(), "Cannot tag: a.mp3 (read-only)");
}

TEST_F(MainWindowCommands, AFolderGoneSinceListingIsReportedAndDropped)
{
    std::filesystem::create_directory(folder / "Gone");
    window.FormPaint();
    const int count = window.DirectoryListBox->count();
    // Gone is the only subfolder and so stands in the last row.
    window.DirectoryListBox->setCurrentRow(count - 1);
    std::filesystem::remove(folder / "Gone");
    window.DirectoryListBox->setFocus();
    QTest::keyClick(window.DirectoryListBox, Qt::Key_Return);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes.front(),
              "error: Cannot open: " + (std::filesystem::canonical(folder.path()) / "Gone").string()
                  + " (no such file or folder)");
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(folder.path()));
    // One row fewer shows that the list was read again and the missing folder dropped.
    EXPECT_EQ(window.DirectoryListBox->count(), count - 1);
}

TEST_F(MainWindowCommands, AFolderThatCannotBeListedIsReported)
{
    std::filesystem::create_directory(folder / "Locked");
    // Write and execute without read: the folder can be entered, but its entries cannot be listed.
    std::filesystem::permissions(folder / "Locked", std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);
    {
        // Root lists any folder.
        const AsUnprivilegedUser unprivileged;
        window.openFolder(folder / "Locked");
    }
    // Done after the block, when the test has its own rights back, so that the temporary folder
    // can be removed at the end.
    std::filesystem::permissions(folder / "Locked", std::filesystem::perms::owner_all);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    // The box shows the path as it was passed in, not the canonical one, and the window stays in
    // the folder it had.
    EXPECT_EQ(prompts.boxes.front(), "error: Cannot open: " + (folder / "Locked").string() + " (no permission)");
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(folder.path()));
}

TEST_F(MainWindowCommands, SelectAllSelectsEveryItem)
{
    // With an empty list the command selects nothing and must not complain.
    click(window.SelectAll);
    EXPECT_EQ(selectedCount(), 0);
    for (const char* name : {"a.mp3", "b.mp3", "c.wav"})
        folder.write(name, bytesOf("x"));
    window.FormPaint();
    click(window.SelectAll);
    EXPECT_EQ(selectedCount(), 3);
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(MainWindowCommands, ConvertThenToMp3GivesTheFilesBack)
{
    const Bytes stream = concat({standardStream(20'000), tagRecord()});
    folder.write("a.mp3", stream);
    // Selected along with the rest, this file cannot be converted, so it gets a line in the log
    // while the other goes through.
    folder.write("b.wav", bytesOf("not wrapped"));
    window.FormPaint();
    // The single line expected below also proves that a command clears the log before it writes.
    window.Errors->setPlainText("old line");

    click(window.SelectAll);
    click(window.Convert);
    EXPECT_EQ(logLines(), QStringList{"Not \".mp3\": b.wav"});
    EXPECT_EQ(prompts.boxes, std::vector<std::string>{"information: Conversion completed"});
    // The list was read again: the new file shows and nothing is selected.
    EXPECT_EQ(listed(), (QStringList{"a.mp3", "a.wav", "b.wav"}));
    EXPECT_EQ(selectedCount(), 0);
    EXPECT_EQ(folder.read("a.wav").size(), stream.size() + kelbrin::wave::HeaderSize);

    // Moves the source away, so that a.mp3 can only come from a.wav and the comparison at the end
    // proves the way back byte for byte, tag included.
    std::filesystem::rename(folder / "a.mp3", folder / "original.mp3");
    window.FormPaint();
    select({"a.wav"});
    click(window.ButtontoMp3);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_EQ(folder.read("a.mp3"), stream);
}

// The disk takes the output's name, then fails to flush the folder: the file
// is there, and the window says so with the box of a write problem.
TEST_F(MainWindowCommands, AnOutputTheDiskDoesNotConfirmIsToldWithTheWriteBox)
{
    folder.write("a.mp3", standardStream(20'000));
    window.FormPaint();
    click(window.SelectAll);
    {
        // The fault lasts only for this block, so that the checks after it run on a folder that
        // works normally.
        FolderFlushFault fault;
        click(window.Convert);
        // If the fault had not struck, the checks below would say nothing about it, so the test
        // stops here.
        ASSERT_TRUE(fault.fired());
    }
    EXPECT_EQ(logLines(), QStringList{"Written, but not confirmed on the disk: a.wav (disk error)"});
    // The error box comes first and the completion box still follows, since the output was
    // written.
    EXPECT_EQ(prompts.boxes,
              (std::vector<std::string>{"error: Problems while writing", "information: Conversion completed"}));
    EXPECT_EQ(listed(), (QStringList{"a.mp3", "a.wav"}));
    EXPECT_EQ(folder.read("a.wav").size(), 20'000 + kelbrin::wave::HeaderSize);
}

TEST_F(MainWindowCommands, NothingSelectedAsksToChooseAFile)
{
    folder.write("a.mp3", bytesOf("x"));
    window.FormPaint();
    for (QPushButton* button : {window.Convert, window.ButtontoMp3}) {
        prompts.boxes.clear();
        click(button);
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: Choose the file"});
        EXPECT_TRUE(logLines().isEmpty()) << "the waiting line is gone";
    }
}

TEST_F(MainWindowCommands, AFileGoneSinceListingIsAskedAbout)
{
    folder.write("a.mp3", standardStream(1'000));
    folder.write("b.mp3", standardStream(1'000));
    window.FormPaint();
    click(window.SelectAll);
    // Removed after it was listed and selected, so the command still has it in its selection.
    std::filesystem::remove(folder / "a.mp3");
    // The reply to the question that is coming; true lets the command go on to b.mp3.
    prompts.answers = {true};
    click(window.Convert);
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_EQ(prompts.boxes,
              (std::vector<std::string>{"question: File a.mp3 not found", "information: Conversion completed"}));
    EXPECT_TRUE(folder.exists("b.wav"));
}

TEST_F(MainWindowCommands, AChangeOnDiskKeepsTheSelection)
{
    folder.write("a.mp3", bytesOf("x"));
    window.FormPaint();
    select({"a.mp3"});
    folder.write("b.mp3", bytesOf("x"));
    // The watcher's notice arrives through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.FileListBox->count() == 2; }, 5000));
    // The list was rebuilt for the new file, so the selection had to be carried over by name.
    EXPECT_EQ(window.FileListBox->selectedItems().size(), 1);
    EXPECT_EQ(window.FileListBox->selectedItems().front()->text(), "a.mp3");
}

TEST_F(MainWindowCommands, ACommandsOwnChangeIsListedOnce)
{
    folder.write("a!.mp3", bytesOf("x"));
    window.FormPaint();
    select({"a!.mp3"});
    // Clearing a list widget resets its model, so each reset stands for one reading of the folder.
    // The spy starts after FormPaint to leave that listing out.
    QSignalSpy listings(window.FileListBox->model(), &QAbstractItemModel::modelReset);
    QSignalSpy followed(&window.browser(), &FolderBrowser::changesFollowed);
    click(window.RemoveExcl);
    // The watcher's notice of the rename comes through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return followed.count() > 0; }, 5000));
    EXPECT_EQ(listed(), QStringList{"a.mp3"});
    EXPECT_EQ(listings.count(), 1);
}

// A killed run's journal met when the folder is read again: a file changed
// since is left as it is, and the status log says so.
TEST_F(MainWindowCommands, AFileChangedSinceAKilledRunIsLeftAndSaid)
{
    const Bytes stream = standardStream(5'000);
    // The file ends in another tag than the one in the journal, and both make it 5,000 + 128 =
    // 5,128 bytes long. Its size fits the record, so only the digests can tell that it changed.
    const Bytes laterTag = tagRecord("later");
    folder.write("01 a.mp3", concat({stream, laterTag}));
    kelbrin::JournalRecord record;
    const Bytes tag = tagRecord("killed");
    record.growths.push_back({"01 a.mp3", 5'000, 5'128, kelbrin::blockDigestsOf(5'000, tag.data(), tag.size())});
    // Gives the id of a process that has ended and been reaped, so that the journal named after it
    // counts as abandoned.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    folder.write(kelbrin::temporaryNameStart(static_cast<std::uint64_t>(ended)) + "journal-1",
                 bytesOf(kelbrin::renderJournal(record)));

    window.FormPaint();
    EXPECT_EQ(logLines(), QStringList{"Left as it is, changed since: 01 a.mp3"});
    EXPECT_EQ(folder.read("01 a.mp3"), concat({stream, laterTag}));
    // The journal is gone as well, so the same line will not come back at the next reading.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"01 a.mp3"});
}

TEST_F(MainWindowCommands, FailureLinesSayWhy)
{
    // One row of the table: how to set the folder up, which button to click and the first line the
    // log must then show.
    struct Failure {
        const char* what;
        std::function<void()> prepare;
        QPushButton* button;
        QString line;
    };
    const auto readOnly = [this](const char* name) {
        std::filesystem::permissions(folder / name, std::filesystem::perms::owner_read);
    };
    // The setups are kept as functions and run one at a time, since they use the same folder and a
    // file of one case would disturb another.
    const Failure failures[] = {
        {"a name already taken",
         [&] { folder.write("11 Encore!.mp3", bytesOf("x")); folder.write("11 Encore.mp3", bytesOf("y")); },
         window.RemoveExcl, "Cannot rename: 11 Encore!.mp3 (11 Encore.mp3 exists)"},
        {"a read-only file to tag",
         [&] { folder.write("02 Wildfire.mp3", standardStream(1'000)); readOnly("02 Wildfire.mp3"); },
         window.SetTag, "Cannot tag: 02 Wildfire.mp3 (read-only)"},
        {"an artist that no name can hold",
         [&] { folder.write("a.mp3", standardStream(1'000)); window.Artist->setText("AC/DC"); },
         window.Createm3u,
         "Cannot write: AC/DC - " + QString::fromStdString(folder.path().filename().string())
             + ".m3u (a file name cannot hold \"/\")"},
        {"a read-only output",
         [&] { folder.write("a.mp3", standardStream(1'000)); folder.write("a.wav", bytesOf("x")); readOnly("a.wav"); },
         window.Convert, "Cannot write: a.wav (read-only)"},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        // Empties the folder before each case. Deleting a read-only file works because that takes
        // write permission on the folder, not on the file.
        for (const std::string& name : folder.names())
            std::filesystem::remove(folder / name);
        failure.prepare();
        window.FormPaint();
        // The first row is the file each case is about: "11 Encore!.mp3" sorts before "11
        // Encore.mp3" as "!" comes before ".", and "a.mp3" before "a.wav".
        select({listed().front()});
        click(failure.button);
        EXPECT_EQ(logLines().front(), failure.line);
    }
}
