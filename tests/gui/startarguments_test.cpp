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

struct StartCase {
    QStringList arguments;
    bool opensWindow;
    int exitCode;
    const char* outputStart;
    bool problem;
    const char* folder;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << "kelbrin " << c.arguments.join(' ').toStdString(); }

class StartArgumentsTable : public testing::TestWithParam<StartCase> {};

const char* const AFolderWithABlank = "/home/me/Music/Aurora Fields/Live";

}  // namespace

TEST_P(StartArgumentsTable, AreReadBeforeAnyWindow)
{
    const StartCase& c = GetParam();
    const StartArguments start = readStartArguments(QStringList{QStringLiteral("kelbrin")} + c.arguments);
    EXPECT_EQ(start.opensWindow, c.opensWindow);
    EXPECT_EQ(start.exitCode, c.exitCode);
    const QString outputStart = QString::fromUtf8(c.outputStart);
    EXPECT_EQ(start.output.left(outputStart.size()), outputStart) << start.output.toStdString();
    EXPECT_EQ(start.outputIsProblem, c.problem);
    EXPECT_EQ(start.folder, std::filesystem::path(c.folder));
}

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
    EXPECT_EQ(window.currentFolder(), std::filesystem::canonical(folder / "Aurora Fields" / "Live"));
    EXPECT_EQ(window.Artist->text(), "Aurora Fields");
    EXPECT_EQ(window.Album->text(), "Live");
}

// The program itself, where no display can be reached: help and version
// come before the window system, which would refuse to start.
TEST(StartArguments, HelpAndVersionNeedNoDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess kelbrin;
        kelbrin.setProcessEnvironment(environment);
        kelbrin.start(QStringLiteral(KELBRIN_PATH), {option});
        ASSERT_TRUE(kelbrin.waitForFinished(10'000)) << option.toStdString();
        EXPECT_EQ(kelbrin.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kelbrin.exitCode(), 0) << option.toStdString();
        EXPECT_TRUE(kelbrin.readAllStandardError().isEmpty());
        EXPECT_TRUE(kelbrin.readAllStandardOutput().startsWith(option == "--help" ? "Usage: kelbrin" : "kelbrin "));
    }
}
