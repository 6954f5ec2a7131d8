// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/startarguments.h"

#include <QCommandLineParser>
#include <QFile>
#include <QProcessEnvironment>

namespace {

constexpr int ExitUsage = 2;

const char* const HelpText =
    "Usage: kelbrin [FOLDER | FILE]\n"
    "Wrap, unwrap, tag, list, rename, cut and join MP3 files, in a window.\n"
    "\n"
    "Opens FOLDER, or the folder that holds FILE; without one, the folder it\n"
    "was started in. kelbrin-cli does the same work from the command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -V, --version  Show the version and exit.\n"
    "\n"
    "The window system's own options (-platform, -style and the like) are\n"
    "passed on to it.\n";

// The options that the window system takes from the command line itself;
// they are accepted here and left for it.
void acceptWindowSystemOptions(QCommandLineParser& parser)
{
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "geometry",
                             "qwindowgeometry", "qwindowtitle", "qwindowicon", "style", "stylesheet", "session"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : {"reverse", "widgetcount"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

StartArguments printed(const QString& text, bool problem = false, int exitCode = 0)
{
    StartArguments start;
    start.opensWindow = false;
    start.output = text;
    start.outputIsProblem = problem;
    start.exitCode = exitCode;
    return start;
}

// Without a display Qt's own start ends in an abort (exit 134) after a few
// lines about plugins; a user who ran the window program over ssh or in a
// container gets one line and the way to the command line instead.
constexpr int ExitNoDisplay = 1;
const char* const NoDisplayText = "kelbrin: no display to open a window on (for the command line, use kelbrin-cli)\n";

// Whether the window system that Qt will choose has a display to reach. Only
// the two that need a display server are judged (X11 and Wayland, on the
// systems that have them); a platform such as offscreen, vnc or eglfs is
// left for Qt to try, as is any platform on Windows and macOS.
bool displayReachable(const QCommandLineParser& parser, const QProcessEnvironment& environment)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Q_UNUSED(parser);
    Q_UNUSED(environment);
    return true;
#else
    const bool x11 = !environment.value(QStringLiteral("DISPLAY")).isEmpty() || parser.isSet(QStringLiteral("display"));
    const bool wayland = !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()
        || !environment.value(QStringLiteral("WAYLAND_SOCKET")).isEmpty();
    const QString platforms = parser.isSet(QStringLiteral("platform"))
        ? parser.value(QStringLiteral("platform"))
        : environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    if (platforms.trimmed().isEmpty())
        return x11 || wayland;
    // Qt tries each of "wayland;xcb" in turn; "xcb:option" names xcb.
    for (const QString& entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString platform = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (platform == QLatin1String("xcb")) {
            if (x11)
                return true;
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            if (wayland)
                return true;
        } else {
            return true;
        }
    }
    return false;
#endif
}

StartArguments usageError(const QString& problem)
{
    return printed(QStringLiteral("kelbrin: %1\nTry 'kelbrin --help'.\n").arg(problem), true, ExitUsage);
}

}  // namespace

StartArguments readStartArguments(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QCommandLineParser parser;
    // Single-dash words are the window system's options, as in "-platform".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("V"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    acceptWindowSystemOptions(parser);

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help))
        return printed(QString::fromLatin1(HelpText));
    if (parser.isSet(version))
        return printed(QStringLiteral("kelbrin %1\n").arg(QStringLiteral(KELBRIN_VERSION)));

    const QStringList names = parser.positionalArguments();
    if (names.size() > 1)
        return usageError(QStringLiteral("one folder at most; put a name with blanks in quotes."));
    StartArguments start;
    if (!names.isEmpty())
        start.folder = std::filesystem::path(QFile::encodeName(names.front()).toStdString());
    if (!displayReachable(parser, environment))
        return printed(QString::fromLatin1(NoDisplayText), true, ExitNoDisplay);
    return start;
}
