// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window recovers what a killed run left in the folder it reads, and says
// what that did in the status log: when it opens the folder, when the folder
// changes on disk, and after the lines of a command that read it again.
#include "gui/kelbrin.h"
#include "files/temporaryname.h"
#include "childprocess.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kelbrin::test;

namespace {

constexpr std::size_t StreamSize = 5'000;
constexpr std::size_t TagSize = 128;
constexpr int WatcherWaitMilliseconds = 5'000;

// The journal of a killed run that was appending a tag of 128 bytes to
// `name`, in the text form the earliest records have (and every version
// reads): it names no command. The digest is never compared here: a tail of
// zeros is one that never reached the disk, and any other tail is a change
// made since.
std::string appendedTagRecord(const std::string& name)
{
    return "kelbrin intent record 1\ngrow " + std::to_string(name.size()) + ":" + name + " "
        + std::to_string(StreamSize) + " " + std::to_string(StreamSize + TagSize) + " 1\nend\n";
}

class MainWindowRecovery : public testing::Test {
protected:
    QStringList logLines() const
    {
        const QString text = window.Errors->toPlainText();
        return text.isEmpty() ? QStringList() : text.split('\n');
    }

    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < window.FileListBox->count(); ++i)
            names << window.FileListBox->item(i)->text();
        return names;
    }

    // A killed run's journal of a tag appended to `name`, whose file now
    // ends in `tail`.
    void plantKilledTagging(const std::string& name, const Bytes& tail)
    {
        folder.write(name, concat({stream, tail}));
        folder.write(kelbrin::temporaryNameStart(endedProcess()) + "intent-1", bytesOf(appendedTagRecord(name)));
    }

    const Bytes stream = standardStream(StreamSize);
    const Bytes zeros = Bytes(TagSize, std::byte{0});
    const Bytes laterTag = tagRecord("later");
    TempFolder folder;
    RecordingPrompts prompts;
    TKelbrin window{prompts};
};

struct Found {
    const char* what;
    bool zerosOnDisk;  // else a tag written since
    QString line;
};

const Found FoundCases[] = {
    {"a tag that never reached the disk", true, "Put back after an interrupted run: 1 file"},
    {"a file changed since", false, "Left as it is, changed since: 01 a.mp3"},
};

}  // namespace

TEST_F(MainWindowRecovery, OpeningAFolderRecoversItAndSaysSo)
{
    for (const Found& found : FoundCases) {
        SCOPED_TRACE(found.what);
        window.Errors->clear();
        for (const std::string& name : folder.names())
            std::filesystem::remove(folder / name);
        const Bytes tail = found.zerosOnDisk ? zeros : laterTag;
        plantKilledTagging("01 a.mp3", tail);

        window.openFolder(folder.path());
        EXPECT_EQ(logLines(), QStringList{found.line});
        EXPECT_EQ(folder.read("01 a.mp3"), found.zerosOnDisk ? stream : concat({stream, laterTag}));
        EXPECT_EQ(folder.names(), std::vector<std::string>{"01 a.mp3"});
        EXPECT_EQ(listed(), QStringList{"01 a.mp3"});
        EXPECT_TRUE(window.SetTag->isEnabled());
    }
}

TEST_F(MainWindowRecovery, AKilledRunMetByTheWatcherIsRecoveredAndSaid)
{
    folder.write("02 b.mp3", stream);
    window.openFolder(folder.path());
    ASSERT_EQ(listed(), QStringList{"02 b.mp3"});
    for (const Found& found : FoundCases) {
        SCOPED_TRACE(found.what);
        std::filesystem::remove(folder / "01 a.mp3");
        ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"02 b.mp3"}; }, WatcherWaitMilliseconds));
        window.Errors->clear();

        plantKilledTagging("01 a.mp3", found.zerosOnDisk ? zeros : laterTag);
        // The watcher's notice arrives through the event loop.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !logLines().isEmpty(); }, WatcherWaitMilliseconds));
        EXPECT_EQ(logLines(), QStringList{found.line});
        EXPECT_EQ(folder.read("01 a.mp3"), found.zerosOnDisk ? stream : concat({stream, laterTag}));
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"01 a.mp3", "02 b.mp3"}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"01 a.mp3", "02 b.mp3"}; },
                                    WatcherWaitMilliseconds));
        // Recovery's own changes on disk, followed by the list, say nothing more.
        EXPECT_EQ(logLines().size(), 1);
    }
}

// A command reads the list again from inside its own long work: recovery
// waits until the command has ended, and its lines follow the command's.
TEST_F(MainWindowRecovery, AKilledRunMetWhileACommandRunsIsSaidAfterTheCommandsLines)
{
    folder.write("b!.mp3", bytesOf("x"));
    window.openFolder(folder.path());
    window.FileListBox->item(0)->setSelected(true);
    plantKilledTagging("01 a.mp3", laterTag);
    // Never a second long work inside the command's.
    std::vector<bool> heldWhenRecovering;
    QObject::connect(&window.browser(), &FolderBrowser::recoveryRunning, &window, [&](bool running) {
        if (running)
            heldWhenRecovering.push_back(window.browser().isHeld());
    });

    QTest::mouseClick(window.RemoveExcl, Qt::LeftButton);
    EXPECT_EQ(heldWhenRecovering, std::vector<bool>{false});
    EXPECT_EQ(logLines(), (QStringList{"! removed.", "Left as it is, changed since: 01 a.mp3"}));
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"01 a.mp3", "b.mp3"}));
    EXPECT_EQ(listed(), (QStringList{"01 a.mp3", "b.mp3"}));
    EXPECT_TRUE(window.RemoveExcl->isEnabled());
}

// The window stays live while recovery runs: a reading of the list meanwhile
// (the watcher's, a click) starts no second recovery; the list is read once
// more when the first has ended.
TEST_F(MainWindowRecovery, AReadingWhileRecoveryRunsWaitsForIt)
{
    plantKilledTagging("01 a.mp3", laterTag);
    int recoveries = 0;
    QObject::connect(&window.browser(), &FolderBrowser::recoveryRunning, &window, [&](bool running) {
        if (running && ++recoveries == 1)
            window.FormPaint();
    });
    QSignalSpy followed(&window.browser(), &FolderBrowser::changesFollowed);

    window.openFolder(folder.path());
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(logLines(), QStringList{"Left as it is, changed since: 01 a.mp3"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return followed.count() > 0; }, WatcherWaitMilliseconds));
    EXPECT_EQ(recoveries, 1);
    EXPECT_EQ(listed(), QStringList{"01 a.mp3"});
    EXPECT_EQ(folder.names(), std::vector<std::string>{"01 a.mp3"});
}

// A run killed after the window last read the folder leaves no trace the
// watcher sees: the command recovers the folder before it writes there, so
// that it works on the files as they were, and says so after its own lines.
TEST_F(MainWindowRecovery, ACommandRecoversTheFolderBeforeItWrites)
{
    window.openFolder(folder.path());
    plantKilledTagging("01 a.mp3", zeros);
    window.FormPaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"01 a.mp3"}; }, WatcherWaitMilliseconds));
    window.Errors->clear();
    // Planted again behind the window's back, as a run killed just now.
    plantKilledTagging("01 a.mp3", zeros);
    window.FileListBox->item(0)->setSelected(true);

    QTest::mouseClick(window.SetTag, Qt::LeftButton);
    EXPECT_EQ(logLines(), (QStringList{"TAGs inserted.", "Put back after an interrupted run: 1 file"}));
    const Bytes after = folder.read("01 a.mp3");
    ASSERT_EQ(after.size(), StreamSize + TagSize);
    EXPECT_EQ(Bytes(after.begin(), after.begin() + StreamSize), stream);
    EXPECT_EQ(static_cast<char>(after[StreamSize]), 'T');
    EXPECT_EQ(folder.names(), std::vector<std::string>{"01 a.mp3"});
}

// What recovery cannot take up (here a temporary file that someone holds
// locked) is not taken up again at every re-read of the folder: each try
// would come back with the watcher's next notice. Opening the folder again
// tries again.
TEST_F(MainWindowRecovery, WhatRecoveryLeftIsNotTriedAgainAtEveryReRead)
{
    const std::string held = kelbrin::temporaryNameStart(endedProcess()) + "abcdefgh";
    folder.write(held, stream);
    const int writer = ::open((folder / held).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(writer, F_OFD_SETLK, &whole), 0);
    int recoveries = 0;
    QObject::connect(&window.browser(), &FolderBrowser::recoveryRunning, &window, [&](bool running) {
        recoveries += running ? 1 : 0;
    });

    window.openFolder(folder.path());
    EXPECT_EQ(recoveries, 1);
    folder.write("02 b.mp3", stream);
    EXPECT_TRUE(QTest::qWaitFor([&] { return listed() == QStringList{"02 b.mp3"}; }, WatcherWaitMilliseconds));
    window.FormPaint();
    EXPECT_EQ(recoveries, 1);

    ::close(writer);
    window.openFolder(folder.path());
    EXPECT_EQ(recoveries, 2);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"02 b.mp3"});
}
