// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor.h"
#include "gui/controls/gaplesschoice.h"
#include "commands/editor/lengthtext.h"
#include "editor_fixtures.h"
#include "folderflushfault.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace kelbrin::test;

namespace {

// Drives one real dialog with recorded boxes and a recorded status log, on files in a folder of
// its own. Tests write files, call open() or load(), work the controls and then compare boxes,
// labels and the bytes on disk.
class EditorDialog : public testing::Test {
protected:
    // Without a second name the dialog gets an empty one, which loads File 1 alone. A refusal
    // comes back as false with its box in prompts, and the dialog is not shown here.
    bool load(const std::string& first, const std::string& second = {})
    {
        return editor.LoadFiles(folder.path(), first, second, statusLog);
    }

    // Loads and shows the dialog as the Edit button does.
    void open(const std::string& first, const std::string& second = {})
    {
        // On failure the last box is printed, since it holds the reason for the refusal.
        ASSERT_TRUE(load(first, second)) << (prompts.boxes.empty() ? "" : prompts.boxes.back());
        editor.show();
        ASSERT_TRUE(editor.isVisible());
    }

    // Clears what an earlier call typed and starts at the first place, so a test may call this in
    // a loop.
    void typeCutPosition(const QString& digits)
    {
        editor.MaskEditCut->setFocus();
        editor.MaskEditCut->clear();
        editor.MaskEditCut->setCursorPosition(0);
        QTest::keyClicks(editor.MaskEditCut, digits);
    }

    // Sends a real mouse click, so a disabled control ignores it as it would for a user.
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QString text(const QLabel* label) const { return label->text(); }

    // The editor is built last and destroyed first, because it works with the prompts and the
    // status log and has files of the folder open.
    TempFolder folder;
    RecordingPrompts prompts;
    FakeStatusLog statusLog;
    TFormEditor editor{prompts};
};

}  // namespace

TEST_F(EditorDialog, OneFileOffersCutOnly)
{
    folder.write("a.mp3", standardStream(100'000));
    ASSERT_TRUE(load("a.mp3"));

    EXPECT_EQ(text(editor.LabelFileName1), "a.mp3");
    // 100,000 bytes at 16 a millisecond are 6,250 ms. Minutes are padded to two places, hence the
    // blank in front.
    EXPECT_EQ(text(editor.LabelLength1), " 0:06,250");
    EXPECT_EQ(text(editor.LabelFileName2), "");
    EXPECT_EQ(text(editor.LabelLength2), "");
    // A single file gets this fixed name; a pair gets one made from both names, as in "a + b".
    EXPECT_EQ(editor.EditNewFileName->text(), "NewFileName");
    EXPECT_TRUE(editor.ButtonCut->isEnabled());
    EXPECT_FALSE(editor.ButtonJoin->isEnabled());
    EXPECT_FALSE(editor.ButtonInvert->isEnabled());
    EXPECT_TRUE(prompts.boxes.empty());
}

// Adjust overlaps bytes of the standard stream; a variable-rate pair joins
// on whole frames, so the box is off for it and back for the next standard pair.
TEST_F(EditorDialog, AdjustIsOfferedForStandardPairsOnly)
{
    // command -v succeeds only for a program that is installed, so the test is skipped and does
    // not fail where an encoder is missing.
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0)
        GTEST_SKIP() << "sox and lame are needed to make the song";
    // sox makes the same 2 seconds of tone both times and lame encodes it from standard input,
    // once at a variable rate and once at a constant 128 kbit/s.
    for (const char* made : {"-V 2 - vbr.mp3", "-b 128 - a.mp3"})
        ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 2 sine 440 "
                               "vol 0.4 2>/dev/null | lame --quiet " + made).c_str()), 0);
    folder.write("b.mp3", standardStream(100'000));
    // Ticked before anything is loaded, to show below that the tick outlives a pair for which the
    // box is off.
    editor.CheckBoxAdjust->setChecked(true);

    open("a.mp3", "vbr.mp3");
    EXPECT_EQ(text(editor.LabelLength2), " 0:02,000");
    EXPECT_FALSE(editor.CheckBoxAdjust->isEnabled());
    click(editor.ButtonJoin);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front();
    // The joined pair comes out as an MP3 file, while a standard pair joined without Gapless is
    // written as .wav.
    EXPECT_TRUE(folder.exists("a + vbr.mp3"));
    // The tick on the disabled box must have no effect, so "Join adjusted !" is not logged.
    EXPECT_TRUE(statusLog.lines.empty());

    open("a.mp3", "b.mp3");
    // The same dialog is loaded again: the box is usable once more and still carries the tick set
    // at the start.
    EXPECT_TRUE(editor.CheckBoxAdjust->isEnabled());
    EXPECT_TRUE(editor.CheckBoxAdjust->isChecked());
}

// Gapless follows File 1: the user's remembered choice for the standard
// stream (off at first), on and fixed for any other stream, also after Invert.
TEST_F(EditorDialog, GaplessFollowsFile1AndRemembersTheChoice)
{
    if (std::system("command -v sox >/dev/null && command -v lame >/dev/null") != 0)
        GTEST_SKIP() << "sox and lame are needed to make the song";
    for (const char* made : {"-V 2 - vbr.mp3", "-b 128 - a.mp3"})
        ASSERT_EQ(std::system(("cd '" + folder.path().string() + "' && sox -R -n -r 44100 -c 2 -b 16 -t wav - synth 2 sine 440 "
                               "vol 0.4 2>/dev/null | lame --quiet " + made).c_str()), 0);
    // The choice is kept outside the dialog and outlives it, so the test sets a known start here
    // and puts it back at its end.
    rememberGaplessChoice(false);

    open("a.mp3", "vbr.mp3");
    EXPECT_TRUE(editor.CheckBoxGapless->isEnabled());
    EXPECT_FALSE(editor.CheckBoxGapless->isChecked());
    // Without Gapless the standard stream counts 16 bytes a millisecond; a
    // stream of other frames always shows what a player plays.
    const std::int64_t byteRate = static_cast<std::int64_t>(folder.read("a.mp3").size()) / 16;
    // byteRate holds a length in milliseconds: the size of the whole file divided by 16, with the
    // remainder dropped. A file of 32,010 bytes would give 2,000.
    EXPECT_EQ(text(editor.LabelLength1), QString::fromStdString(kelbrin::lengthText(byteRate)));
    EXPECT_EQ(text(editor.LabelLength2), " 0:02,000");
    // The variable-rate song becomes File 1, which forces Gapless on.
    click(editor.ButtonInvert);
    EXPECT_FALSE(editor.CheckBoxGapless->isEnabled());
    EXPECT_TRUE(editor.CheckBoxGapless->isChecked());
    EXPECT_FALSE(editor.CheckBoxAdjust->isEnabled());
    // The box is disabled, so the click must change nothing.
    click(editor.CheckBoxGapless);
    EXPECT_TRUE(editor.CheckBoxGapless->isChecked());
    click(editor.ButtonInvert);
    // The forced tick was not taken for the user's choice: with the standard stream back as File 1
    // the remembered "off" returns.
    EXPECT_FALSE(editor.CheckBoxGapless->isChecked());

    // Turned on for a standard File 1, it stays on for the next pair and the
    // next run, and the lengths are what a player plays.
    click(editor.CheckBoxGapless);
    EXPECT_TRUE(editor.CheckBoxGapless->isChecked());
    // The same file as before, now measured by what is played: exactly the 2 seconds that sox
    // made.
    EXPECT_EQ(text(editor.LabelLength1), " 0:02,000");
    EXPECT_FALSE(editor.CheckBoxAdjust->isEnabled());
    editor.hide();
    // A second dialog stands in for the next run: it shares no controls with the first, so its
    // tick can only come from the remembered choice.
    TFormEditor another{prompts};
    ASSERT_TRUE(another.LoadFiles(folder.path(), "a.mp3", {}, statusLog));
    EXPECT_TRUE(another.CheckBoxGapless->isChecked());

    // With it on, the standard stream is cut into two MP3 files that play as the whole.
    open("a.mp3");
    // One second, the middle of the song.
    typeCutPosition("0001000");
    click(editor.ButtonCut);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front();
    EXPECT_TRUE(folder.exists("NewFileName1.mp3"));
    EXPECT_TRUE(folder.exists("NewFileName2.mp3"));
    // The .wav name is what the same cut gives with Gapless off.
    EXPECT_FALSE(folder.exists("NewFileName1.wav"));
    // Leaves the choice off for the tests that follow, which expect .wav output from standard
    // streams.
    rememberGaplessChoice(false);
}

TEST_F(EditorDialog, TwoFilesAndInvertTwiceRestores)
{
    folder.write("a.mp3", standardStream(100'000));
    // The length shown for a .wav counts the stream inside it: 1,600,000 / 16 = 100,000 ms, or
    // 1:40,000, with nothing added for the wrapping.
    folder.write("b.wav", wrapped(standardStream(1'600'000)));
    open("a.mp3", "b.wav");
    EXPECT_TRUE(editor.ButtonJoin->isEnabled());
    EXPECT_TRUE(editor.ButtonInvert->isEnabled());
    EXPECT_EQ(editor.EditNewFileName->text(), "a + b");

    // Invert builds the name anew from the files in their new order, so a name the user typed is
    // replaced.
    editor.EditNewFileName->setText("typed");
    click(editor.ButtonInvert);
    EXPECT_EQ(text(editor.LabelFileName1), "b.wav");
    EXPECT_EQ(text(editor.LabelLength1), " 1:40,000");
    EXPECT_EQ(text(editor.LabelFileName2), "a.mp3");
    EXPECT_EQ(text(editor.LabelLength2), " 0:06,250");
    EXPECT_EQ(editor.EditNewFileName->text(), "b + a");

    click(editor.ButtonInvert);
    EXPECT_EQ(text(editor.LabelFileName1), "a.mp3");
    EXPECT_EQ(text(editor.LabelLength1), " 0:06,250");
    EXPECT_EQ(text(editor.LabelFileName2), "b.wav");
    EXPECT_EQ(text(editor.LabelLength2), " 1:40,000");
    EXPECT_EQ(editor.EditNewFileName->text(), "a + b");
    // Two inversions cancel out in the pair itself too, not just in the labels.
    EXPECT_FALSE(editor.pair().isInverted());
}

TEST_F(EditorDialog, RefusedFilesShowABoxAndKeepTheDialogHidden)
{
    folder.write("good.mp3", standardStream(1'000));
    folder.write("short.mp3", standardStream(50));
    // The third byte of an MPEG audio header holds bitrate, sample rate and the padding bit. 0x92
    // still says 128 kbit/s at 44.1 kHz but sets the padding bit, so the box can name both values
    // and yet refuse the file.
    folder.write("padded.mp3", [] { Bytes b = standardStream(1'000); b[2] = std::byte{0x92}; return b; }());

    // One bad file refuses the pair, even though File 1 is in order.
    EXPECT_FALSE(load("good.mp3", "short.mp3"));
    EXPECT_FALSE(load("padded.mp3"));
    EXPECT_FALSE(load("gone.mp3"));
    // The boxes pile up over the three loads, so this checks their order as well, and that each
    // load showed exactly one.
    EXPECT_EQ(prompts.boxes, (std::vector<std::string>{
        "error: \"short.mp3\" is empty or not in standard mp3 format !\n\n"
        " (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)",
        "error: \"padded.mp3\" is not in standard mp3 format !\n\n"
        " (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)\n(MPEG 1 layer 3, 128 kbit/s, 44.1 kHz, no frame behind it)",
        "error: \"gone.mp3\" cannot be opened"}));
    // Nothing may be left of good.mp3 either, which was named in the first load.
    EXPECT_FALSE(editor.pair().isLoaded());
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(EditorDialog, CutWritesBothPartsAndCloses)
{
    const Bytes stream = standardStream(1'600'000);
    folder.write("a.mp3", stream);
    open("a.mp3");
    // Seven digits fill the mask without separators: 00 minutes, 40 seconds, 000 milliseconds.
    typeCutPosition("0040000");
    EXPECT_EQ(editor.cutPositionText(), " 00:40,000");

    click(editor.ButtonCut);

    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(editor.pair().isLoaded());
    // 40,000 ms times 16 bytes is byte 640,000, where File 1 is divided.
    EXPECT_EQ(folder.read("NewFileName1.wav"), wrapped(slice(stream, 0, 640'000)));
    // The second part begins in the middle of the stream, so a frame start is put before its
    // 960,000 bytes; none of the stream itself is dropped.
    EXPECT_EQ(folder.read("NewFileName2.wav"), wrapped(concat({frameStart(), slice(stream, 640'000)})));
}

// Both parts took their names before the disk failed to flush the folder:
// the box says so, and the dialog closes, since the parts are there.
TEST_F(EditorDialog, CutPartsTheDiskDoesNotConfirmAreToldAndTheDialogCloses)
{
    const Bytes stream = standardStream(1'600'000);
    folder.write("a.mp3", stream);
    open("a.mp3");
    typeCutPosition("0040000");
    {
        // The fault lasts for the click alone, and fired() is asked while it still exists, to
        // prove that the flush was reached and made to fail.
        FolderFlushFault fault;
        click(editor.ButtonCut);
        ASSERT_TRUE(fault.fired());
    }
    // Both parts are reported in a single box, one line each.
    EXPECT_EQ(prompts.boxes, std::vector<std::string>{
                                 "error: Written, but not confirmed on the disk: NewFileName1.wav (disk error)\n"
                                 "Written, but not confirmed on the disk: NewFileName2.wav (disk error)"});
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_FALSE(editor.pair().isLoaded());
    EXPECT_EQ(folder.read("NewFileName1.wav"), wrapped(slice(stream, 0, 640'000)));
    EXPECT_EQ(folder.read("NewFileName2.wav"), wrapped(concat({frameStart(), slice(stream, 640'000)})));
}

// The text has 10 characters: a blank, two for minutes, a colon, two for seconds, a comma and
// three for milliseconds. Letters are dropped, unfilled places read as blanks, and digits past the
// seventh are ignored, so "123456789" ends at 567.
TEST_F(EditorDialog, CutFieldTakesDigitsIntoItsPlaces)
{
    struct Typing {
        const char* keys;
        const char* text;
    };
    const Typing typings[] = {
        {"", "   :  ,   "},
        {"12a34567", " 12:34,567"},
        {"00005", " 00:00,5  "},
        {"1", " 1 :  ,   "},
        {"123456789", " 12:34,567"},
    };
    for (const Typing& typing : typings) {
        typeCutPosition(QString::fromLatin1(typing.keys));
        EXPECT_EQ(editor.cutPositionText(), QString::fromLatin1(typing.text)) << typing.keys;
        // No typing may make the text longer than the mask.
        EXPECT_LE(editor.cutPositionText().size(), 10);
    }
}

// A separator typed early closes its field and moves a lone digit to the right: "1:5,0" gives 01
// minutes and 05 seconds. The milliseconds have no separator after them, so their 0 stays in the
// first place with two blanks behind it. A point works like the colon and the comma.
TEST_F(EditorDialog, CutFieldTakesPositionsAsPeopleWriteThem)
{
    struct Typing {
        const char* keys;
        const char* shown;  // what Cut reads, unfilled places as blanks
    };
    const Typing typings[] = {
        {"0:40,000", " 00:40,000"},
        {"00:40,000", " 00:40,000"},
        {" 0:40,000", " 00:40,000"},
        {"1:05,000", " 01:05,000"},
        {"1:5,0", " 01:05,0  "},
        {"12.34.567", " 12:34,567"},
    };
    for (const Typing& typing : typings) {
        typeCutPosition(QString::fromLatin1(typing.keys));
        EXPECT_EQ(editor.cutPositionText(), QString::fromLatin1(typing.shown)) << typing.keys;
        // What the user sees must agree with what Cut reads; the field shows its empty places as
        // underscores, so these are turned into blanks before comparing.
        QString shown = editor.MaskEditCut->displayText();
        EXPECT_EQ(shown.replace(u'_', u' '), QString::fromLatin1(typing.shown)) << typing.keys;
    }
}

TEST_F(EditorDialog, CutPositionsOutsideFile1AreRefusedWithItsLength)
{
    // 41 s of stream.
    folder.write("a.mp3", standardStream(41 * 16'000));
    open("a.mp3");
    // The start, the exact end and a place far beyond it: both ends are outside, because a cut
    // there would leave one part empty.
    for (const char* keys : {"0:0,0", "0:41,000", "5:00,000"}) {
        // Cleared each time round, so that every position is checked for a box of its own.
        prompts.boxes.clear();
        typeCutPosition(QString::fromLatin1(keys));
        click(editor.ButtonCut);
        EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: The cut position must lie inside File 1 (0:41,000)"})
            << keys;
    }
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.mp3"});

    prompts.boxes.clear();
    // The last millisecond that is still inside.
    typeCutPosition("0:40,999");
    click(editor.ButtonCut);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front();
    // 40,999 ms is byte 655,984 of 656,000, so 16 bytes of stream remain. The other 78 are the
    // wrapping and the frame start put before them.
    EXPECT_EQ(folder.read("NewFileName2.wav").size(), 72u + 6u + 16u);
}

TEST_F(EditorDialog, IncompleteCutPositionIsRefusedAndTheDialogStays)
{
    folder.write("a.mp3", standardStream(32'000));
    open("a.mp3");
    // One digit leaves the other six places blank, and Cut takes no position with gaps.
    typeCutPosition("1");

    click(editor.ButtonCut);

    EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: Insert minutes, seconds and milliseconds"});
    EXPECT_TRUE(editor.isVisible());
    // The files stay open, so the user can correct the position and cut again.
    EXPECT_TRUE(editor.pair().isLoaded());
    EXPECT_EQ(folder.names(), std::vector<std::string>{"a.mp3"});
}

TEST_F(EditorDialog, JoinWithAdjustWritesAndLogs)
{
    const Bytes a = standardStream(16'000);
    const Bytes b = standardStream(32'000);
    folder.write("a.mp3", a);
    folder.write("b.mp3", b);
    open("a.mp3", "b.mp3");
    editor.CheckBoxAdjust->setChecked(true);

    click(editor.ButtonJoin);

    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // Adjust leaves out the last 190 bytes of File 1 and the first 6 of File 2. Here 15,810 and
    // 31,994 bytes are joined, and the wrapping goes round the result once.
    EXPECT_EQ(folder.read("a + b.wav"), wrapped(concat({slice(a, 0, a.size() - 190), slice(b, 6)})));
    // The adjustment is told in the status log and not in a box, since it is no error.
    EXPECT_EQ(statusLog.lines, std::vector<std::string>{"Join adjusted !"});
}

TEST_F(EditorDialog, JoinOverALoadedFileIsRefusedAndTheDialogStays)
{
    folder.write("a.mp3", standardStream(16'000));
    folder.write("b.mp3", standardStream(16'000));
    open("a.mp3", "b.mp3");
    // The output would be b.wav, which is neither loaded name. Only by following the link made
    // below can the dialog see that writing it would reach File 1.
    editor.EditNewFileName->setText("b");
    // A link named like the output leads to File 1.
    std::filesystem::create_symlink("a.mp3", folder / "b.wav");
    // Taken after the link is made, so the comparison expects the link to be still there.
    const auto before = folder.names();

    click(editor.ButtonJoin);

    EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: Would overwrite a loaded file: b.wav"});
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(editor.pair().isLoaded());
    EXPECT_EQ(folder.names(), before);
}

TEST_F(EditorDialog, CloseBoxWritesNothingAndClosesThePair)
{
    folder.write("a.mp3", standardStream(16'000));
    folder.write("b.mp3", standardStream(16'000));
    open("a.mp3", "b.mp3");
    // A complete, valid position is waiting in the field, and closing must not act on it.
    typeCutPosition("0001000");

    editor.close();

    EXPECT_FALSE(editor.isVisible());
    // Tells the caller that nothing was done; a cut or a join ends with Accepted.
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_FALSE(editor.pair().isLoaded());
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_TRUE(prompts.boxes.empty());
}

// --- the window itself -------------------------------------------------------

namespace {

// What one control must look like, found by its object name.
struct EditorControl {
    const char* name;
    // Measured from the control's own parent: MaskEditCut at 12, 6 is counted inside PanelCut and
    // not from the window's corner.
    QRect place;  // labels without a width take their caption's
    // Null where there is no fixed caption to check.
    const char* caption;
    // Compared for every row, so an empty string demands that the control has no hint.
    const char* hint;
};

// Both the placement test and the caption test run over this table, so a new row is covered by
// both. Across the window, PanelCut ends at 265, Gapless takes 271 to 333 and PanelJoin begins at
// 336.
const EditorControl EditorControls[] = {
    {"Dati", {1, 1, 448, 46}, nullptr, ""},
    {"Label1", {8, 8, 0, 0}, "File 1:", ""},
    {"Label2", {8, 24, 0, 0}, "File 2:", ""},
    {"Label3", {352, 8, 0, 0}, "Length:", ""},
    {"Label4", {352, 24, 0, 0}, "Length:", ""},
    {"EditNewFileName", {1, 49, 448, 21}, nullptr, ""},
    {"ButtonInvert", {3, 78, 42, 25}, "Invert", "Invert \"File 1\" and \"File 2\""},
    {"PanelCut", {136, 74, 129, 33}, nullptr, ""},
    {"MaskEditCut", {12, 6, 63, 21}, nullptr, "Insert Mintes Seconds and MilliSececonds where to cut"},
    {"ButtonCut", {87, 4, 32, 25}, "Cut", "Cut \"File 1\""},
    {"PanelJoin", {336, 74, 113, 33}, nullptr, ""},
    {"CheckBoxAdjust", {8, 8, 57, 17}, "Adjust", ""},
    {"ButtonJoin", {67, 4, 38, 25}, "Join", "Concatenate \"File 1\" and \"File 2\""},
    // Between the two panels, clear of both.
    {"CheckBoxGapless", {271, 82, 62, 17}, "Gapless",
     "Cut and join on whole frames, so that the parts play back exactly as the whole"},
};

}  // namespace

TEST_F(EditorDialog, ControlsHaveTheirPlacesCaptionsAndHints)
{
    for (const EditorControl& row : EditorControls) {
        SCOPED_TRACE(row.name);
        // Searches the children at any depth, so controls inside the panels are found too. A
        // control renamed in the dialog gives null here.
        auto* control = editor.findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->pos(), row.place.topLeft());
        // A width of 0 marks a label sized by its caption, which depends on the font, so its size
        // is not compared.
        if (row.place.width() > 0) {
            EXPECT_EQ(control->size(), row.place.size());
        }
        if (row.caption) {
            EXPECT_EQ(captionOf(control), QString::fromLatin1(row.caption));
        }
        EXPECT_EQ(control->toolTip(), QString::fromLatin1(row.hint));
    }
    // The places above count from the parent, so the same numbers under another parent would be
    // another spot in the window.
    EXPECT_EQ(editor.LabelFileName1->parentWidget(), editor.Dati);
    EXPECT_EQ(editor.MaskEditCut->parentWidget(), editor.PanelCut);
    EXPECT_EQ(editor.CheckBoxAdjust->parentWidget(), editor.PanelJoin);
}

TEST_F(EditorDialog, WindowSettings)
{
    EXPECT_EQ(editor.windowTitle(), "Editor");
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(editor.minimumSize(), QSize(450, 108));
    EXPECT_EQ(editor.maximumSize(), QSize(450, 108));
    EXPECT_TRUE(editor.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(editor.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(editor.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(editor.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(editor.font().pixelSize(), 11);
    EXPECT_FALSE(editor.CheckBoxAdjust->isChecked());
    // An empty field still reads as 10 characters, with its separators in place.
    EXPECT_EQ(editor.cutPositionText(), "   :  ,   ");
    for (QLabel* label : {editor.LabelFileName1, editor.LabelFileName2, editor.LabelLength1, editor.LabelLength2}) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x80, 0, 0)) << label->objectName().toStdString();
    }
}

TEST_F(EditorDialog, TabOrderRunsThroughFieldsAndPanels)
{
    // A closed ring: after the last control Tab comes back to the first. Nothing is loaded here,
    // which does not matter, as the chain also holds disabled controls.
    const std::vector<QWidget*> order = {editor.EditNewFileName, editor.ButtonInvert, editor.ButtonCut,
                                         editor.MaskEditCut, editor.CheckBoxGapless, editor.ButtonJoin,
                                         editor.CheckBoxAdjust};
    // Tab passes over what takes no focus by the keyboard.
    const auto nextByTab = [](QWidget* widget) {
        // Steps before it tests, so a control is not its own successor. The loop ends because the
        // chain is a ring that holds the controls of the list, and these take Tab.
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus));
        return widget;
    };
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(nextByTab(order[i]), order[(i + 1) % order.size()]) << order[i]->objectName().toStdString();
}

TEST_F(EditorDialog, EveryCaptionFitsItsControl)
{
    // Long names and lengths as well as the fixed captions.
    const std::string longName(120, 'n');
    folder.write(longName + ".mp3", standardStream(100));
    // Just the start of a frame is written; the resize below fills the rest with zeros, which
    // takes next to no disk space where sparse files are supported.
    folder.write("b.mp3", frameStart());
    std::filesystem::resize_file(folder / "b.mp3", std::int64_t{2047} << 20);
    open(longName + ".mp3", "b.mp3");

    for (const EditorControl& row : EditorControls) {
        // Rows without a caption are fields and panels, which have no fixed text to measure.
        if (!row.caption)
            continue;
        auto* control = editor.findChild<QWidget*>(QString::fromLatin1(row.name));
        EXPECT_LE(widthNeeded(control), control->width())
            << row.name << " in " << QFontInfo(control->font()).family().toStdString();
    }
    for (QLabel* label : {editor.LabelFileName1, editor.LabelFileName2, editor.LabelLength1, editor.LabelLength2}) {
        // Measures the text the label really shows, so a shortened name has to fit as well.
        EXPECT_LE(widthNeeded(label), label->width()) << label->objectName().toStdString();
        EXPECT_LE(label->geometry().right(), editor.Dati->contentsRect().right()) << label->objectName().toStdString();
    }
    // The long name is shortened before the length column and shown whole as its hint.
    EXPECT_LT(editor.LabelFileName1->geometry().right(), editor.Label3->x());
    EXPECT_EQ(editor.LabelFileName1->toolTip().toStdString(), longName + ".mp3");
    // 2047 MiB are 2,146,435,072 bytes; divided by 16 that is 134,152,192 ms, or 2235 minutes and
    // 52.192 seconds. The minutes have outgrown their two places, so there is no blank in front.
    EXPECT_EQ(text(editor.LabelLength2), "2235:52,192");
}

TEST_F(EditorDialog, LengthsOfAnySizeFitBesideTheirCaptions)
{
    // As large a file as the disk allows to be sparse; then the largest
    // length a 64-bit size can give, shown the same way.
    folder.write("a.mp3", standardStream(100));
    folder.write("huge.mp3", frameStart());
    std::error_code error;
    // Tries 2^46 bytes first and halves down to 2^32, keeping the first size the file system
    // accepts. Even the smallest, 4 GiB, gives a length of 4473:55,456.
    for (int shift = 46; shift > 31; --shift) {
        std::filesystem::resize_file(folder / "huge.mp3", std::uintmax_t{1} << shift, error);
        if (!error)
            break;
    }
    // Holds the outcome of the last try, so it is set only if every size was refused.
    ASSERT_FALSE(error) << error.message();
    open("a.mp3", "huge.mp3");

    // Both rows are checked, although just the second is long: the length column may move left for
    // it, and the short row has to fit as well.
    for (const int row : {0, 1}) {
        QLabel* caption = row == 0 ? editor.Label3 : editor.Label4;
        QLabel* length = row == 0 ? editor.LabelLength1 : editor.LabelLength2;
        QLabel* name = row == 0 ? editor.LabelFileName1 : editor.LabelFileName2;
        SCOPED_TRACE(length->text().toStdString());
        EXPECT_LE(widthNeeded(length), length->width());
        EXPECT_LE(length->geometry().right(), editor.Dati->contentsRect().right());
        // From left to right, name, caption and length must not overlap.
        EXPECT_LT(caption->geometry().right(), length->x());
        EXPECT_LT(name->geometry().right(), caption->x());
    }
    // The two captions stay in one column, so the second row's length cannot move its own caption
    // alone.
    EXPECT_EQ(editor.Label3->x(), editor.Label4->x());
}
