// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// What a user can type, drop or pull away from under the windows: never a
// crash, always a box or a status line that says what went wrong.
#include "gui/kelbrin.h"
#include "gui/controls/editdrop.h"
#include "gui/editor.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

class EditorBadInput : public testing::Test {
protected:
    // Puts the cursor at 0 last, so that the keys fill the mask from its first place whatever
    // taking the focus and clearing did to the cursor.
    void typeCutPosition(const QString& typed)
    {
        editor.MaskEditCut->setFocus();
        editor.MaskEditCut->clear();
        editor.MaskEditCut->setCursorPosition(0);
        QTest::keyClicks(editor.MaskEditCut, typed);
    }

    // Returns void because ASSERT_TRUE needs it. 32,000 bytes at 16 bytes a millisecond are 2
    // seconds of stream.
    void open()
    {
        folder.write("a.mp3", standardStream(32'000));
        ASSERT_TRUE(editor.LoadFiles(folder.path(), "a.mp3", {}, statusLog));
        editor.show();
    }

    // The order of these members matters: the editor is built on the prompts and must go before
    // them, and the folder goes last, after the editor has let go of its files.
    TempFolder folder;
    RecordingPrompts prompts;
    FakeStatusLog statusLog;
    TFormEditor editor{prompts};
};

class CutPositions : public EditorBadInput, public testing::WithParamInterface<const char*> {};

TEST_P(CutPositions, AnIncompletePositionIsRefusedAndNothingWritten)
{
    open();
    typeCutPosition(QString::fromUtf8(GetParam()));
    click(editor.ButtonCut);

    EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: Insert minutes, seconds and milliseconds"});
    EXPECT_TRUE(editor.isVisible());
    // The song is still alone in the folder, so the refusal came before an output was begun.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.mp3"});
}

// Blank, one field, two fields, letters the mask drops, the minutes alone.
INSTANTIATE_TEST_SUITE_P(Typed, CutPositions, testing::Values("", " ", "1", "12", "123", "1234", "abc", "12:34"));

// One name typed as the output's base name and what must come of it. Cut adds "1.wav" for the
// first part, which is why the expected boxes name that file.
struct OutputNameCase {
    const char* what;
    // A std::string and not a C string, since one case holds a zero character in the middle.
    std::string baseName;
    // Without the "error: " that the prompts record before it; the test adds that.
    std::string box;  // empty when the output may be written
};

// GoogleTest finds this by its name and prints the description in place of the raw bytes of the
// case.
void PrintTo(const OutputNameCase& c, std::ostream* out) { *out << c.what; }

class OutputNames : public EditorBadInput, public testing::WithParamInterface<OutputNameCase> {};

TEST_P(OutputNames, AreWrittenAsTypedOrRefusedWithABox)
{
    open();
    // The size is passed along because a conversion from a plain C string would stop at the zero
    // character and test the name "be" instead.
    editor.EditNewFileName->setText(QString::fromUtf8(GetParam().baseName.data(),
                                                      static_cast<qsizetype>(GetParam().baseName.size())));
    // 500 ms is byte 8,000 of 32,000, a valid cut, so the name is the one thing that can be
    // refused.
    typeCutPosition("0000500");
    click(editor.ButtonCut);

    if (!GetParam().box.empty()) {
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: " + GetParam().box});
        EXPECT_TRUE(editor.isVisible()) << "the pair stays loaded for another try";
        EXPECT_TRUE(editor.pair().isLoaded());
    } else {
        // The streamed text is evaluated only when the check fails, so front() is not reached on
        // an empty list.
        EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front();
        EXPECT_TRUE(fs::exists(folder / (GetParam().baseName + "1.wav")));
    }
    // Checked after success and refusal alike: no working file with this prefix may stay behind.
    for (const std::string& name : folder.names())
        EXPECT_FALSE(name.starts_with(".kelbrin-")) << name;
}

// The explicit lengths keep the zero character: "be", the zero and "fore" make 7, and with the 14
// of "Cannot write: " and the 5 of "1.wav" the box has 26. Tests are named by index, Case0 to
// Case4, since GoogleTest allows no spaces or signs in names.
INSTANTIATE_TEST_SUITE_P(Typed, OutputNames, testing::Values(
    OutputNameCase{"in a folder that does not exist", "nowhere/x", "Cannot write: nowhere/x1.wav (no such file or folder)"},
    OutputNameCase{"with a zero character", std::string("be\0fore", 7), std::string("Cannot write: be\0fore1.wav", 26)},
    OutputNameCase{"too long for a name", std::string(300, 'n'), "Cannot write: " + std::string(300, 'n') + "1.wav (name too long)"},
    OutputNameCase{"with characters other systems forbid", "a:b*c?\"<>|", ""},
    OutputNameCase{"a hidden name", ".", ""}),
    [](const testing::TestParamInfo<OutputNameCase>& info) { return "Case" + std::to_string(info.index); });

class MainWindowBadInput : public testing::Test {
protected:
    // The album has to exist before the window opens it; the members below are already built when
    // this body runs.
    MainWindowBadInput()
    {
        fs::create_directories(album);
        window.openFolder(album);
    }

    QString log() const { return window.Errors->toPlainText(); }
    // Writes straight into the album, behind the window's back, so a test has to bring the list up
    // to date before it selects. The stream is a temporary and closes at the end of the statement,
    // so the bytes are in the file on return.
    void write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(album / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // album is made from folder and window from prompts, so the declarations must keep this order.
    TempFolder folder;
    fs::path album = folder / "Band/Live";
    RecordingPrompts prompts;
    TKelbrin window{prompts};
};

TEST_F(MainWindowBadInput, AnArtistHoldingADroppedPathWritesOnlyTheFolderPlaylist)
{
    write("a.mp3", standardStream(300));
    window.FormPaint();
    window.Artist->setText(QString::fromStdString((album / "a.mp3").string()));
    click(window.SelectAll);
    click(window.Createm3u);

    // The path has a "/" in it and cannot be part of a file name, so the artist's playlist is
    // refused, while the one named after the folder "Live" is still written.
    EXPECT_EQ(log(), QString::fromStdString("Cannot write: " + (album / "a.mp3").string() + " - Live.m3u (a file name cannot hold \"/\")\nm3u written."));
    EXPECT_TRUE(fs::exists(album / "Live.m3u"));
    // Walks the whole temporary folder and not just the album, since a playlist written by the
    // dropped path could land elsewhere.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path()))
        EXPECT_TRUE(entry.path().filename() == "Band" || entry.path().filename() == "Live"
                    || entry.path().filename() == "a.mp3" || entry.path().filename() == "Live.m3u")
            << entry.path();
}

TEST_F(MainWindowBadInput, AFiftyCharacterExtensionIsHandledLikeAnyOther)
{
    const std::string name = "song!." + std::string(50, 'e');
    write(name, standardStream(300));
    // The mask lets in any extension, so that this name is listed and can be selected.
    window.setMask("*.*");
    click(window.SelectAll);
    click(window.Convert);
    EXPECT_EQ(log(), QString::fromStdString("Not \".mp3\": " + name));

    click(window.SelectAll);
    click(window.SetTag);
    // An exact match, so the line from Convert must be gone from the log by now.
    EXPECT_EQ(log(), "TAGs inserted.");
    // An ID3v1 tag is 128 bytes at the end of the file: 300 become 428.
    EXPECT_EQ(fs::file_size(album / name), 300u + 128u);

    click(window.SelectAll);
    click(window.RemoveExcl);
    EXPECT_EQ(log(), "! removed.");
    EXPECT_TRUE(fs::exists(album / ("song." + std::string(50, 'e'))));
}

// Deletes every file of the folder when the first question comes up, and lets
// the window handle what it has to meanwhile.
class VanishingPrompts : public RecordingPrompts {
public:
    explicit VanishingPrompts(fs::path folder) : folder_(std::move(folder)) {}
    bool askToGoOn(const std::string& text) override
    {
        // The base class records the question only below, so boxes is empty for the first question
        // and the files are deleted once.
        if (boxes.empty()) {
            for (const auto& entry : fs::directory_iterator(folder_))
                fs::remove(entry.path());
            // Lets waiting events reach the window while the question is open, as they would under
            // a real box.
            QApplication::processEvents();
        }
        return RecordingPrompts::askToGoOn(text);
    }

private:
    fs::path folder_;
};

TEST(MainWindowVanishing, TwoThousandFilesGoneWhileTheQuestionIsUp)
{
    TempFolder folder;
    constexpr int Files = 2000;
    // Counting from 10000 gives the names equal width, so sorting by name keeps them in number
    // order, with 10000 first.
    for (int i = 0; i < Files; ++i)
        folder.write("file " + std::to_string(10000 + i) + ".mp3", standardStream(200));
    VanishingPrompts prompts(folder.path());
    TKelbrin window{prompts};
    window.openFolder(folder.path());
    window.FormPaint();
    ASSERT_EQ(window.FileListBox->count(), Files);
    click(window.SelectAll);
    fs::remove(folder / "file 10000.mp3");  // the first question comes at once
    click(window.Convert);

    // One question for each file, then the report that nothing was there.
    ASSERT_EQ(prompts.boxes.size(), static_cast<std::size_t>(Files) + 1);
    EXPECT_EQ(prompts.boxes.front(), "question: File file 10000.mp3 not found");
    EXPECT_EQ(prompts.boxes.back(), "error: Choose the file");
    EXPECT_EQ(window.FileListBox->count(), 0);
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
