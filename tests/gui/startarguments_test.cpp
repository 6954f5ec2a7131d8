// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/startarguments.h"
#include "gui/kelbrin.h"
#include "gui/controls/editdrop.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace kelbrin::test;

namespace {

// Checks how the command line and the environment decide whether a window opens, and with which
// folder, or else what is printed and with which exit code. Two tables call readStartArguments
// directly, one for the arguments and one for the display. The remaining tests carry the result
// further: one opens a window on the folder that was read, and others start the built program to
// see its exit code and both output streams.
struct StartCase {
    QStringList arguments;
    bool opensWindow;
    int exitCode;
    const char* outputStart;
    bool problem;
    const char* folder;
};

// GoogleTest finds this by the argument's namespace, so a failing row is shown as the command line
// it stands for.
void PrintTo(const StartCase& c, std::ostream* out) { *out << "kelbrin " << c.arguments.join(' ').toStdString(); }

class StartArgumentsTable : public testing::TestWithParam<StartCase> {};

// One argument with a blank in it, which has to come out as one path, blank included.
const char* const AFolderWithABlank = "/home/me/Music/Aurora Fields/Live";

}  // namespace

TEST_P(StartArgumentsTable, AreReadBeforeAnyWindow)
{
    const StartCase& c = GetParam();
    // The program's name goes first, as in argv; the rows hold only what follows it.
    const StartArguments start = readStartArguments(QStringList{QStringLiteral("kelbrin")} + c.arguments);
    EXPECT_EQ(start.opensWindow, c.opensWindow);
    EXPECT_EQ(start.exitCode, c.exitCode);
    const QString outputStart = QString::fromUtf8(c.outputStart);
    // Only as many characters are compared as the row gives, so "kelbrin 0." accepts each version
    // that begins with 0.
    EXPECT_EQ(start.output.left(outputStart.size()), outputStart) << start.output.toStdString();
    EXPECT_EQ(start.outputIsProblem, c.problem);
    EXPECT_EQ(start.folder, std::filesystem::path(c.folder));
}

// After "--" even "-odd name" is a folder, and "offscreen" belongs to -platform, so the path
// behind it is still the only folder. The last row is the path with a blank as a shell passes it
// without quotes: two arguments, refused with exit code 2 instead of opening the first half.
INSTANTIATE_TEST_SUITE_P(
    Kelbrin, StartArgumentsTable,
    testing::Values(StartCase{{}, true, 0, "", false, ""},
                    StartCase{{"--help"}, false, 0, "Usage: kelbrin [FOLDER | FILE]\n", false, ""},
                    StartCase{{"-h"}, false, 0, "Usage: kelbrin", false, ""},
                    StartCase{{"--version"}, false, 0, "kelbrin 0.", false, ""},
                    StartCase{{"-V"}, false, 0, "kelbrin 0.", false, ""},
                    StartCase{{AFolderWithABlank}, true, 0, "", false, AFolderWithABlank},
                    StartCase{{"--", "-odd name"}, true, 0, "", false, "-odd name"},
                    StartCase{{"-platform", "offscreen", AFolderWithABlank}, true, 0, "", false, AFolderWithABlank},
                    StartCase{{"--frobnicate"}, false, 2, "kelbrin: Unknown option 'frobnicate'.\nTry 'kelbrin --help'.", true, ""},
                    StartCase{{"/home/me/Music/Aurora", "Fields/Live"}, false, 2, "kelbrin: one folder at most", true, ""}));

TEST(StartArguments, AFolderWithABlankOpensWhole)
{
    TempFolder folder;
    std::filesystem::create_directories(folder / "Aurora Fields" / "Live");
    RecordingPrompts prompts;
    const StartArguments start = readStartArguments({QStringLiteral("kelbrin"),
                                                     QString::fromStdString((folder / "Aurora Fields" / "Live").string())});
    TKelbrin window(prompts, start.folder);
    EXPECT_TRUE(prompts.boxes.empty());
    // The window holds the resolved path, so the expected one is made canonical too: the temporary
    // folder may itself lie behind a symbolic link.
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(folder / "Aurora Fields" / "Live"));
    // The last folder gives the album and its parent the artist, so a path cut at the blank would
    // show here as well.
    EXPECT_EQ(window.Artist->text(), "Aurora Fields");
    EXPECT_EQ(window.Album->text(), "Live");
}

// The program itself, where no display can be reached: help and version
// come before the window system, which would refuse to start.
TEST(StartArguments, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would otherwise inherit the platform that the tests themselves run on, and would
    // start even if it did need a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess kelbrin;
        kelbrin.setProcessEnvironment(environment);
        kelbrin.start(QStringLiteral(KELBRIN_PATH), {option});
        // An ASSERT, since the exit code and the output mean nothing while the program still runs.
        ASSERT_TRUE(kelbrin.waitForFinished(10'000)) << option.toStdString();
        EXPECT_EQ(kelbrin.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kelbrin.exitCode(), 0) << option.toStdString();
        EXPECT_TRUE(kelbrin.readAllStandardError().isEmpty());
        EXPECT_TRUE(kelbrin.readAllStandardOutput().startsWith(option == "--help" ? "Usage: kelbrin" : "kelbrin "));
    }
}

namespace {

// Compared whole, with its line end, both with what readStartArguments returns and with what the
// program writes.
const char* const NoDisplay = "kelbrin: no display to open a window on (for the command line, use kelbrin-cli)\n";

// WAYLAND_SOCKET goes too: it hands a client a connection that is already open, so a display could
// be reached without WAYLAND_DISPLAY.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
// The environment lists only what is added to one without any display.
struct DisplayCase {
    const char* name;
    QStringList arguments;
    std::vector<std::pair<const char*, const char*>> environment;
    bool opensWindow;
};

class DisplayTable : public testing::TestWithParam<DisplayCase> {};

}  // namespace

// Only X11 and Wayland need a display server to be reached; a platform that
// needs none (offscreen, as the tests use) starts as before.
TEST_P(DisplayTable, AWindowIsOpenedOnlyWhereADisplayCanBeReached)
{
    const DisplayCase& c = GetParam();
    // Built from nothing that names a display and passed as an argument, so the outcome doesn't
    // depend on the desktop the tests run on, and their own environment stays as it is.
    QProcessEnvironment environment = withoutDisplay();
    for (const auto& [name, value] : c.environment)
        environment.insert(QString::fromLatin1(name), QString::fromUtf8(value));
    const StartArguments start = readStartArguments(QStringList{QStringLiteral("kelbrin")} + c.arguments, environment);
    EXPECT_EQ(start.opensWindow, c.opensWindow);
    // A missing display ends with 1, while arguments that can't be understood end with 2.
    if (!c.opensWindow) {
        EXPECT_EQ(start.output.toStdString(), NoDisplay);
        EXPECT_TRUE(start.outputIsProblem);
        EXPECT_EQ(start.exitCode, 1);
    }
}

// The platform decides which display counts: xcb is refused with only WAYLAND_DISPLAY set, and
// wayland with only DISPLAY. The -display option serves in place of the variable. In "wayland;xcb"
// one reachable platform is enough, here xcb through DISPLAY, and in "xcb:nograb" the part after
// the colon doesn't hide the platform's name.
INSTANTIATE_TEST_SUITE_P(
    Displays, DisplayTable,
    testing::Values(DisplayCase{"Nothing", {}, {}, false},
                    DisplayCase{"X11", {}, {{"DISPLAY", ":0"}}, true},
                    DisplayCase{"Wayland", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
                    DisplayCase{"Offscreen", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, true},
                    DisplayCase{"OffscreenAsAnOption", {"-platform", "offscreen"}, {}, true},
                    DisplayCase{"XcbWithoutX11", {}, {{"QT_QPA_PLATFORM", "xcb"}}, false},
                    DisplayCase{"XcbAsAnOptionWithoutX11", {"-platform", "xcb"}, {{"WAYLAND_DISPLAY", "w"}}, false},
                    DisplayCase{"XcbWithTheDisplayOption", {"-platform", "xcb", "-display", ":1"}, {}, true},
                    DisplayCase{"WaylandWithoutIt", {}, {{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, false},
                    DisplayCase{"WaylandThenXcb", {}, {{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, true},
                    DisplayCase{"XcbWithItsOptions", {}, {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":0"}}, true}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

// The program itself: one line instead of Qt's abort.
TEST(StartArguments, WithoutADisplayTheProgramSaysSoInALine)
{
    QProcess kelbrin;
    kelbrin.setProcessEnvironment(withoutDisplay());
    kelbrin.start(QStringLiteral(KELBRIN_PATH), {});
    ASSERT_TRUE(kelbrin.waitForFinished(10'000));
    // Qt's abort would end the process by a signal, which QProcess reports as CrashExit.
    EXPECT_EQ(kelbrin.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kelbrin.exitCode(), 1);
    // The message belongs on standard error, so that standard output stays empty.
    EXPECT_EQ(kelbrin.readAllStandardError().toStdString(), NoDisplay);
    EXPECT_TRUE(kelbrin.readAllStandardOutput().isEmpty());
}
