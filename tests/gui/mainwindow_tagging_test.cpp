// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/kelbrin.h"
#include "gui/controls/editdrop.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QCheckBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

using namespace kelbrin::test;

namespace {

// Runs the commands that tag, rename and list songs through the real buttons, and compares the
// status log and the bytes on disk with what is expected. The fixture opens an album two folders
// deep, Band/Live, since the artist and album texts come from folder names. Files written after
// that appear in the list only once FormPaint or openFolder reads the folder again, and the
// commands need a selection made after that reading. The MainWindowStart tests build their own
// windows, because the start folder is settled in the constructor.
class MainWindowTagging : public testing::Test {
protected:
    MainWindowTagging()
    {
        // The folder has to exist before the window can open it.
        std::filesystem::create_directories(album);
        window.openFolder(album);
    }

    void selectAll() { QTest::mouseClick(window.SelectAll, Qt::LeftButton); }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    QString log() const { return window.Errors->toPlainText(); }
    void write(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the next step reads them.
        std::ofstream(album / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes read(const std::string& name) const
    {
        // A file that cannot be opened gives empty bytes, which a check of size or content then
        // reports.
        std::ifstream in(album / name, std::ios::binary);
        return bytesOf(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // Must stay ahead of album, whose initializer uses it: members are initialized in the order
    // they are declared.
    TempFolder folder;
    std::filesystem::path album = folder / "Band/Live";
    RecordingPrompts prompts;
    TKelbrin window{prompts};
};

void dropOn(QWidget* target, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Events are sent straight to the widget, first the enter and then the drop, as in a real
    // drag; data has to live through both.
    QApplication::sendEvent(target, &enter);
    // A failure here leaves only dropOn; the calling test goes on.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

}  // namespace

TEST_F(MainWindowTagging, SetTagWritesTheFieldsAndKeepsTheSelection)
{
    write("01 Intro.mp3", standardStream(1'000));
    window.FormPaint();
    window.Artist->setText("Band");
    window.Album->setText("Live");
    window.Year->setText("2001");
    window.Comment->setText(QString::fromUtf8("caf\u0065\u0301"));  // a decomposed accent
    selectAll();
    click(window.SetTag);

    EXPECT_EQ(log(), "TAGs inserted.");
    EXPECT_EQ(window.FileListBox->selectedItems().size(), 1) << "Set Tag does not re-read the list";
    const Bytes file = read("01 Intro.mp3");
    ASSERT_EQ(file.size(), 1'128u);
    // The tag is the last 128 bytes, behind the untouched 1,000 of the stream.
    const std::string tag(reinterpret_cast<const char*>(file.data()) + 1'000, 128);
    EXPECT_EQ(tag.substr(0, 3), "TAG");
    // The title comes from the file name without its number and extension, filled with spaces to
    // 30: 5 letters and 25 spaces.
    EXPECT_EQ(tag.substr(3, 30), std::string("Intro") + std::string(25, ' '));
    // The fields follow one another: 3 + 30 = 33, then 63, 93 for the year, and 93 + 4 = 97 for
    // the comment.
    EXPECT_EQ(tag.substr(33, 30), std::string("Band") + std::string(26, ' '));
    EXPECT_EQ(tag.substr(63, 30), std::string("Live") + std::string(26, ' '));
    EXPECT_EQ(tag.substr(93, 4), "2001");
    // The letter and its separate accent were joined into one character, which Latin-1 stores as
    // the single byte E9.
    EXPECT_EQ(tag.substr(97, 30), std::string("caf\xE9") + std::string(26, ' '));
}

TEST_F(MainWindowTagging, WithAllFilesListedOnlyTheSongIsTagged)
{
    write("01 Intro.mp3", standardStream(1'000));
    write("cover.jpg", concat({Bytes{std::byte{0xFF}, std::byte{0xD8}, std::byte{0xFF}, std::byte{0xE0}}, bytesOf("JFIF")}));
    write("Live.m3u", bytesOf("01 Intro.mp3\r\n"));
    window.setMask("*.*");
    window.FormPaint();
    selectAll();
    click(window.SetTag);

    // The refused files are named in list order, and the closing line still comes, since refusing
    // one file does not stop the others.
    EXPECT_EQ(log(), "Not an MP3 file: cover.jpg (a JPEG picture)\nNot an MP3 file: Live.m3u (text)\nTAGs inserted.");
    EXPECT_EQ(read("01 Intro.mp3").size(), 1'128u);
    EXPECT_EQ(read("Live.m3u"), bytesOf("01 Intro.mp3\r\n"));
    EXPECT_EQ(read("cover.jpg").size(), 8u);
}

TEST_F(MainWindowTagging, ANameStoredDecomposedGivesTheComposedTitle)
{
    // Both names show the same word, first with separate accents and then with composed letters;
    // the numbers keep the files apart and do not enter the title.
    write("01 U\u0308ni\u0308co\u0308de\u0301.mp3", standardStream(1'000));
    write("02 \u00dcn\u00efc\u00f6d\u00e9.mp3", standardStream(1'000));
    window.FormPaint();
    selectAll();
    click(window.SetTag);

    EXPECT_EQ(log(), "TAGs inserted.");
    for (const char* name : {"01 U\u0308ni\u0308co\u0308de\u0301.mp3", "02 \u00dcn\u00efc\u00f6d\u00e9.mp3"}) {
        const Bytes file = read(name);
        ASSERT_EQ(file.size(), 1'128u) << name;
        // Byte 1,003 is the title, behind 1,000 bytes of stream and the three letters TAG. The
        // literal is split because a hex escape would take in a following c or d as another digit.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 1'003, 30),
                  std::string("\xdc" "n\xef" "c\xf6" "d\xe9") + std::string(23, ' '))
            << name;
    }
}

TEST_F(MainWindowTagging, PreviousBringsNoNameAlong)
{
    EXPECT_FALSE(window.NoName->isEnabled());
    click(window.Previous);
    EXPECT_TRUE(window.NoName->isEnabled());
    EXPECT_TRUE(window.NoName->isChecked());
    click(window.NoName);
    EXPECT_FALSE(window.NoName->isChecked());
    // NoName was unchecked by hand just before; switching Previous off leaves it so and disables
    // it.
    click(window.Previous);
    EXPECT_FALSE(window.NoName->isChecked());
    EXPECT_FALSE(window.NoName->isEnabled());
}

TEST_F(MainWindowTagging, FolderNamesFillArtistAndAlbum)
{
    // openFolder does not touch them; a double click does, before the folder opens.
    window.Artist->setText("typed");
    std::filesystem::create_directory(album / "Encore");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.FormPaint();
    QListWidget* folders = window.DirectoryListBox;
    // The subfolder is expected as the last entry; the check below stops the test if another one
    // is there.
    QListWidgetItem* encore = folders->item(folders->count() - 1);
    ASSERT_EQ(encore->text(), "Encore");
    const QPoint at = folders->visualItemRect(encore).center();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window.Album->text(), "Encore");
    // The artist is the parent of the opened folder, here Live and not Band, and it replaces the
    // typed text.
    EXPECT_EQ(window.Artist->text(), "Live");
    // The expected path is resolved first, as the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(album / "Encore"));
}

TEST_F(MainWindowTagging, CreateM3uWritesBothPlaylists)
{
    write("a.mp3", bytesOf("x"));
    write("b.wav", bytesOf("x"));
    window.FormPaint();
    window.Artist->setText("Band");
    selectAll();
    click(window.Createm3u);
    EXPECT_EQ(log(), "m3u written.");
    EXPECT_EQ(read("Live.m3u"), bytesOf("a.mp3\r\nb.wav\r\n"));
    std::ifstream parent(folder / "Band/Band - Live.m3u", std::ios::binary);
    // The playlist in the parent folder needs the album folder in front of each name, while the
    // one inside the album holds bare names.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(parent), {}), "Live/a.mp3\r\nLive/b.wav\r\n");
    EXPECT_TRUE(window.FileListBox->selectedItems().isEmpty());
}

// An album reached through a link: its playlists are named and placed after
// the folder as the user browsed it, not after the link's target.
TEST_F(MainWindowTagging, PlaylistsFollowTheFolderAsBrowsed)
{
    write("a.mp3", bytesOf("x"));
    std::filesystem::create_directories(folder / "Shelf");
    std::filesystem::create_directory_symlink(album, folder / "Shelf/Concert");
    window.openFolder(folder / "Shelf/Concert");
    window.Artist->setText("Band");
    selectAll();
    click(window.Createm3u);
    EXPECT_EQ(log(), "m3u written.");
    // album and the link are the same folder on disk, so read finds the playlist there under the
    // link's name.
    EXPECT_EQ(read("Concert.m3u"), bytesOf("a.mp3\r\n"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Shelf/Band - Concert.m3u"));
    EXPECT_FALSE(std::filesystem::exists(folder / "Band/Band - Live.m3u"));
}

TEST_F(MainWindowTagging, RemoveMarksRenamesAndRelists)
{
    write("one!.mp3", bytesOf("1"));
    write("two!!s.mp3", bytesOf("2"));
    window.FormPaint();
    selectAll();
    click(window.RemoveExcl);
    EXPECT_EQ(log(), "! removed.");
    // The first command read the list again and dropped the selection. It left two!!s.mp3 alone,
    // because that name does not end in '!' before its extension.
    selectAll();
    click(window.RemoveExclExcls);
    EXPECT_EQ(log(), "!!s removed.");
    QStringList names;
    for (int i = 0; i < window.FileListBox->count(); ++i)
        names << window.FileListBox->item(i)->text();
    EXPECT_EQ(names, (QStringList{"one.mp3", "two.mp3"}));
}

TEST_F(MainWindowTagging, ADropPutsTheFirstPathInTheFieldBeyondItsTypingLimit)
{
    const QString first = QString::fromStdString((folder / "Band/Live/first song.mp3").string());
    window.Year->setText("1999");
    // Neither file exists: only the path matters, and the second one is ignored.
    dropOn(window.Year, {QUrl::fromLocalFile(first), QUrl::fromLocalFile("/tmp/second.mp3")});
    EXPECT_EQ(window.Year->text(), first);

    // Typing still stops at the limit, and a long text can be edited down.
    window.Year->setFocus();
    // Moves the cursor to the end without selecting, so the keys below edit the end of the text
    // and do not replace it.
    window.Year->end(false);
    QTest::keyClick(window.Year, Qt::Key_Backspace);
    EXPECT_EQ(window.Year->text(), first.chopped(1));
    QTest::keyClicks(window.Year, "xy");
    // Backspace made room for one character: x brings the text back to its dropped length, and y
    // is refused.
    EXPECT_EQ(window.Year->text(), first.chopped(1) + "x");
    window.Year->clear();
    QTest::keyClicks(window.Year, "200123");
    EXPECT_EQ(window.Year->text(), "2001");
}

TEST(MainWindowStart, ArtistAndAlbumComeFromTheStartFolder)
{
    TempFolder folder;
    const std::filesystem::path album = folder / "Band/Vol. 2";
    std::filesystem::create_directories(album);
    const std::filesystem::path before = std::filesystem::current_path();
    // Set before the window is built, because a window given no folder starts in the working
    // directory.
    std::filesystem::current_path(album);
    RecordingPrompts prompts;
    TKelbrin window(prompts);
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    std::filesystem::current_path(before);
    // The dot is part of the folder name and is not taken for the start of an extension.
    EXPECT_EQ(window.Album->text(), "Vol. 2");
    EXPECT_EQ(window.Artist->text(), "Band");
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(album));
}

TEST(MainWindowStart, AFolderGivenAtStartIsShownFirst)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "Band/Live");
    folder.write("Band/Live/01 Intro.mp3", bytesOf("x"));
    struct Start {
        std::filesystem::path given;
        std::filesystem::path shown;
        // Messages expected while the window is built; empty when the given path could be opened.
        std::vector<std::string> boxes;
    };
    const Start starts[] = {
        {folder / "Band/Live", folder / "Band/Live", {}},
        // A song: the album it belongs to.
        {folder / "Band/Live/01 Intro.mp3", folder / "Band/Live", {}},
        // Gone: said so, and the folder the program started in instead.
        {folder / "Band/Gone", std::filesystem::current_path(),
         {"error: Cannot open: " + (folder / "Band/Gone").string() + " (no such file or folder)"}},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.given.string());
        RecordingPrompts prompts;
        TKelbrin window(prompts, start.given);
        EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(start.shown));
        EXPECT_EQ(prompts.boxes, start.boxes);
        EXPECT_EQ(window.Album->text().toStdString(), start.shown.filename().string());
    }
}
