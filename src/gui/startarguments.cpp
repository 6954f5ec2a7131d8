#include "gui/startarguments.h"

#include <QCommandLineParser>
#include <QFile>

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

StartArguments usageError(const QString& problem)
{
    return printed(QStringLiteral("kelbrin: %1\nTry 'kelbrin --help'.\n").arg(problem), true, ExitUsage);
}

}  // namespace

StartArguments readStartArguments(const QStringList& arguments)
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
    return start;
}
