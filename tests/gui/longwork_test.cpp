// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that take a while: the window stays live, shows how far the work
// has come, and Cancel stops it without leaving half a file behind.
#include "gui/editor.h"
#include "gui/kelbrin.h"
#include "formats/riff/waveheader.h"
#include "files/faults.h"
#include "files/temporaryname.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// Slows one kind of file call, so that work on small files lasts long enough
// to watch and to cancel; counts the calls made after Cancel.
struct Slowdown {
    // The hook is a static function, so its settings are static too. They are atomic because the
    // window's thread changes them while the work reads them on its own.
    static inline std::atomic<faults::Call> slowed{faults::Call::Open};
    static inline std::atomic<int> milliseconds{0};
    // Set just before the cancelling input is sent, so the count may include a call already on its
    // way when the work learns of it.
    static inline std::atomic<bool> cancelPressed{false};
    static inline std::atomic<int> callsAfterCancel{0};

    // Acts only on the chosen kind of call: counts it if Cancel was pressed, then sleeps in the
    // calling thread. Returning None each time means the work is delayed but never made to fail.
    static faults::Effect hook(faults::Call call)
    {
        if (call == slowed) {
            if (cancelPressed)
                ++callsAfterCancel;
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds.load()));
        }
        return faults::Effect::None;
    }

    // Resets what an earlier test left and installs the hook last, so that the first call it sees
    // already finds the new settings. As the settings are shared, only one Slowdown may be alive
    // at a time.
    Slowdown(faults::Call call, int sleep)
    {
        slowed = call;
        milliseconds = sleep;
        cancelPressed = false;
        callsAfterCancel = 0;
        faults::hook = &Slowdown::hook;
    }
    // Runs at the end of the scope, also when an ASSERT leaves the test early, so the next test
    // starts without a delay.
    ~Slowdown() { faults::hook = nullptr; }
};

// The two ways to cancel a command from its progress dialog.
enum class CancelBy { Button, EscapeInTheDialog, EscapeInTheWindow };

class LongCommands : public testing::Test {
protected:
    LongCommands() { window.openFolder(folder.path()); }

    void selectAll()
    {
        // The tests write their files after the constructor opened the folder, so the list has to
        // be read again before anything can be selected.
        window.FormPaint();
        window.FileListBox->selectAll();
    }

    // Empty parts are skipped, so an empty log gives an empty list and not one blank line.
    QStringList logLines() const { return window.Errors->toPlainText().split('\n', Qt::SkipEmptyParts); }

    std::vector<std::string> namesEndingIn(std::string_view ending) const
    {
        std::vector<std::string> names;
        for (const std::string& name : folder.names())
            if (name.ends_with(ending))
                names.push_back(name);
        return names;
    }

    bool anyTemporaryFile() const
    {
        for (const std::string& name : folder.names())
            if (name.starts_with(".kelbrin"))
                return true;
        return false;
    }

    // Presses Cancel in the progress dialog, or Escape, once the dialog
    // shows and `ready` holds.
    void cancelWhen(const std::function<bool()>& ready, CancelBy by = CancelBy::Button)
    {
        // Has to be set up before the click that starts the command, since that click returns only
        // when the command is over. The timer fires from the event loop that runs meanwhile.
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, ready, by] {
            QProgressDialog* dialog = window.findChild<QProgressDialog*>();
            // Leaves the timer running, so the conditions are tried again at the next tick.
            if (dialog == nullptr || !dialog->isVisible() || !ready())
                return;
            // Raised before the input is sent, so that calls made while the window still handles
            // the input are counted as well.
            Slowdown::cancelPressed = true;
            if (by == CancelBy::EscapeInTheDialog) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (by == CancelBy::EscapeInTheWindow) {
                // Where the desktop leaves the focus in the window when the dialog shows.
                QApplication::setActiveWindow(&window);
                window.FileListBox->setFocus();
                QTest::keyClick(window.FileListBox, Qt::Key_Escape);
            } else {
                // Cancel is the dialog's push button, so no name is needed to find it.
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            }
            // Ends the polling after one cancel. The timer is still emitting the signal that led
            // here, so it is deleted later and not on the spot.
            poll->deleteLater();
        });
        // Five milliseconds is shorter than the sleeps used with it, 15 and 25, so Cancel follows
        // within about one slowed call.
        poll->start(5);
    }

    TempFolder folder;
    RecordingPrompts prompts;
    TKelbrin window{prompts};
};

}  // namespace

TEST_F(LongCommands, ABatchShowsItsProgressWhileTheWindowStaysLive)
{
    constexpr int Files = 40;
    // Counting from 100 keeps the numbers at three digits, song100 to song139, so the order by
    // name is also the order by number.
    for (int i = 0; i < Files; ++i)
        folder.write("song" + std::to_string(100 + i) + ".mp3", standardStream(4'000));
    selectAll();
    // Forty files with at least one slowed open each take 40 x 25 = 1000 ms or more, so the look
    // at 800 ms falls inside the run.
    Slowdown slow(faults::Call::Open, 25);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    QString shown;
    bool buttonsOff = false;
    // Looks at the window in the middle of the command, because the dialog is gone and the buttons
    // are back on once the click returns. Without a visible dialog the text stays empty and the
    // checks fail.
    QTimer::singleShot(800, &window, [&] {
        if (QProgressDialog* dialog = window.findChild<QProgressDialog*>(); dialog && dialog->isVisible())
            shown = dialog->labelText();
        buttonsOff = !window.Convert->isEnabled() && !window.SetTag->isEnabled() && !window.ButtonEdit->isEnabled();
    });
    QTest::mouseClick(window.Convert, Qt::LeftButton);

    // The ticker is due every 10 ms, about a hundred times in a run of a second. Asking for more
    // than 20 leaves room for a slow machine, yet a blocked window would fail.
    EXPECT_GT(ticks, 20) << "the window's timers fire while the command runs";
    EXPECT_TRUE(shown.startsWith(window.Convert->text() + "\nsong1")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString("of %1 files").arg(Files))) << shown.toStdString();
    EXPECT_TRUE(buttonsOff) << "no second command while one runs";
    EXPECT_TRUE(window.Convert->isEnabled());
    EXPECT_EQ(namesEndingIn(".wav").size(), std::size_t{Files});
    EXPECT_EQ(prompts.boxes, std::vector<std::string>{"information: Conversion completed"});
}

// A folder that a killed run left many files to put back in: the window
// recovers it on its thread of work, with the progress dialog but no Cancel,
// since recovery stopped halfway would leave what it came to settle.
TEST_F(LongCommands, ALongRecoveryShowsItsDialogWithoutCancel)
{
    constexpr int Files = 30;
    constexpr std::size_t StreamSize = 4'000;
    constexpr std::size_t TagSize = 128;
    const Bytes stream = standardStream(StreamSize);
    // An intent record in the text form every version reads; each tail of
    // zeros never reached the disk, whatever the digest says.
    std::string record = "kelbrin intent record 1\n";
    for (int i = 0; i < Files; ++i) {
        const std::string name = "song" + std::to_string(100 + i) + ".mp3";
        // On the disk each file has its grown size, 4000 + 128 = 4128 bytes, but the last 128 are
        // zeros.
        folder.write(name, concat({stream, Bytes(TagSize, std::byte{0})}));
        // A name is written after its length: the first line reads "grow 11:song100.mp3 4000 4128
        // 1", with the size before and the size after.
        record += "grow " + std::to_string(name.size()) + ":" + name + " " + std::to_string(StreamSize) + " "
            + std::to_string(StreamSize + TagSize) + " 1\n";
    }
    record += "end\n";
    // Gives a process id whose process has ended. The child leaves with _exit, so it runs none of
    // the exit handlers it inherited, and waitpid reaps it, since an unreaped child would still
    // hold its id.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    // The file name carries that id, which marks the record as left by a run that is no longer
    // alive.
    folder.write(temporaryNameStart(static_cast<std::uint64_t>(ended)) + "intent-1", bytesOf(record));
    // Thirty files at 40 ms for each open take 1200 ms or more, again past the look at 800 ms.
    Slowdown slow(faults::Call::Open, 40);

    QString title;
    // Starts as true so that the test fails if no dialog was seen, instead of passing for want of
    // one.
    bool offersCancel = true;
    bool buttonsOff = false;
    QTimer::singleShot(800, &window, [&] {
        if (QProgressDialog* dialog = window.findChild<QProgressDialog*>(); dialog && dialog->isVisible()) {
            title = dialog->windowTitle();
            offersCancel = dialog->findChild<QPushButton*>() != nullptr;
        }
        buttonsOff = !window.Convert->isEnabled() && !window.SetTag->isEnabled() && !window.RemoveExcl->isEnabled();
    });
    window.FormPaint();

    EXPECT_EQ(title, "Putting back interrupted changes");
    EXPECT_FALSE(offersCancel);
    EXPECT_TRUE(buttonsOff) << "no command writes in the folder while recovery does";
    EXPECT_TRUE(window.Convert->isEnabled());
    EXPECT_FALSE(anyTemporaryFile());
    // Each file is cut back from 4128 to its first 4000 bytes, which are the stream as it was.
    for (int i = 0; i < Files; ++i)
        EXPECT_EQ(folder.read("song" + std::to_string(100 + i) + ".mp3"), stream);
    EXPECT_EQ(window.FileListBox->count(), Files);
}

class CancelBetweenFiles : public LongCommands, public testing::WithParamInterface<CancelBy> {};

TEST_P(CancelBetweenFiles, KeepsWhatIsFinished)
{
    constexpr int Files = 40;
    const Bytes stream = standardStream(4'000);
    for (int i = 0; i < Files; ++i)
        folder.write("song" + std::to_string(100 + i) + ".mp3", stream);
    selectAll();
    Slowdown slow(faults::Call::Open, 25);
    // Three finished outputs are awaited first, so that there is something to keep, while most of
    // the forty files are still to come.
    cancelWhen([this] { return namesEndingIn(".wav").size() >= 3; }, GetParam());

    QTest::mouseClick(window.Convert, Qt::LeftButton);

    const std::vector<std::string> outputs = namesEndingIn(".wav");
    EXPECT_GE(outputs.size(), 3u);
    // Fewer than all proves that Cancel took effect. The exact number is left open, as a file or
    // more may finish before the work stops.
    EXPECT_LT(outputs.size(), std::size_t{Files});
    for (const std::string& name : outputs)
        EXPECT_EQ(folder.read(name).size(), wave::HeaderSize + stream.size()) << name << " is whole";
    EXPECT_FALSE(anyTemporaryFile());
    // The count in the log must match the folder: with 4 outputs the line reads "Cancelled: 4 of
    // 40 files done".
    EXPECT_EQ(logLines(), QStringList{QString("Cancelled: %1 of %2 files done").arg(outputs.size()).arg(Files)});
    EXPECT_TRUE(prompts.boxes.empty()) << "no completion box for a cancelled command";
}

INSTANTIATE_TEST_SUITE_P(LongCommands, CancelBetweenFiles,
                         testing::Values(CancelBy::Button, CancelBy::EscapeInTheDialog, CancelBy::EscapeInTheWindow),
                         [](const testing::TestParamInfo<CancelBy>& info) {
                             // The returned text becomes the end of the test's name, where
                             // GoogleTest accepts only letters, digits and underscores.
                             switch (info.param) {
                             case CancelBy::EscapeInTheDialog: return "EscapeInTheDialog";
                             case CancelBy::EscapeInTheWindow: return "EscapeInTheWindow";
                             default: return "CancelButton";
                             }
                         });

TEST_F(LongCommands, CancelInTheMiddleOfACopyLeavesNoOutput)
{
    // 64 blocks of the copy, each read slowed down.
    folder.write("long.mp3", standardStream(64 << 20));
    selectAll();
    Slowdown slow(faults::Call::Read, 15);
    cancelWhen([] { return true; });

    QTest::mouseClick(window.Convert, Qt::LeftButton);

    // Two reads are allowed: one may be counted as the click is being handled, and one more before
    // the copy looks at the request.
    EXPECT_LE(Slowdown::callsAfterCancel, 2) << "the copy stops at the next block";
    EXPECT_TRUE(namesEndingIn(".wav").empty());
    EXPECT_FALSE(anyTemporaryFile());
    EXPECT_EQ(logLines(), QStringList{"Cancelled: 0 of 1 files done"});
}

TEST_F(LongCommands, ACancelledCutWritesNothingAndKeepsThePairLoaded)
{
    // As a child of the window, the editor has its progress dialog below the window too, where
    // cancelWhen searches. It is local to the test and so destroyed before the window, which then
    // no longer owns it.
    TFormEditor editor{prompts, &window};
    window.useEditor(editor);
    folder.write("long.mp3", standardStream(64 << 20));
    selectAll();
    Slowdown slow(faults::Call::Read, 15);
    bool stillLoaded = false;
    // The click on the edit button at the end returns only after the editor closes, so the steps
    // inside the editor are queued beforehand and run from the event loop.
    QTimer::singleShot(0, &editor, [&] {
        editor.MaskEditCut->setFocus();
        // The field is emptied and the cursor put at its start, so that the typed position fills
        // it from the first character.
        editor.MaskEditCut->clear();
        editor.MaskEditCut->setCursorPosition(0);
        QTest::keyClicks(editor.MaskEditCut, "1:00,000");
        cancelWhen([] { return true; });
        QTest::mouseClick(editor.ButtonCut, Qt::LeftButton);
        // Read before reject, which hides the editor and would make the answer false.
        stillLoaded = editor.isVisible() && editor.pair().isLoaded();
        // Closes the editor, without which the click that opened it would not return.
        editor.reject();
    });
    QTest::mouseClick(window.ButtonEdit, Qt::LeftButton);

    EXPECT_TRUE(stillLoaded);
    EXPECT_LE(Slowdown::callsAfterCancel, 2);
    EXPECT_TRUE(namesEndingIn(".wav").empty());
    EXPECT_FALSE(anyTemporaryFile());
    EXPECT_TRUE(prompts.boxes.empty()) << testing::PrintToString(prompts.boxes);
}

TEST_F(LongCommands, WhatTheWorkThrowsIsShownAndTheWindowGoesOn)
{
    folder.write("a.mp3", standardStream(4'000));
    selectAll();
    // These boxes belong to the application and are shared by the whole test program, so what
    // earlier tests left is cleared. The error is expected here and not in the window's own
    // prompts.
    FakePrompts& applicationBoxes = applicationPrompts();
    applicationBoxes.boxes.clear();
    // Throws from inside the first open the work makes, so the exception has to find its way from
    // there to a box.
    faults::hook = [](faults::Call call) -> faults::Effect {
        if (call == faults::Call::Open)
            throw std::runtime_error("Disk on fire");
        return faults::Effect::None;
    };
    QTest::mouseClick(window.Convert, Qt::LeftButton);
    // Taken off before the second click, which has to succeed to show that the failed command left
    // nothing blocked.
    faults::hook = nullptr;

    EXPECT_EQ(applicationBoxes.boxes, std::vector<std::string>{"error: Disk on fire"});
    EXPECT_TRUE(window.Convert->isEnabled());
    // The window takes the next command.
    QTest::mouseClick(window.Convert, Qt::LeftButton);
    EXPECT_TRUE(folder.exists("a.wav"));
}
