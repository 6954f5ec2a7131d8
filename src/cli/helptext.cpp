// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/helptext.h"

#include "cli/commandtable.h"
#include "formats/id3v2/tagtext.h"

#include <algorithm>

#ifndef KELBRIN_VERSION
// A build that doesn't define the version still compiles, and versionText then prints "kelbrin-cli
// unknown".
#define KELBRIN_VERSION "unknown"
#endif

namespace kelbrin::cli {

namespace {

// Where the explanations begin, in the lists of commands and options.
constexpr std::size_t HelpColumn = 22;
// The last column that wrapped text may fill, which leaves 79 - 22 = 57 characters for each line
// of an explanation.
constexpr std::size_t HelpWidth = 79;

constexpr std::string_view ProgramIntro =
    "Works on MP3 files byte by byte, as the Kelbrin window does, on whole folders\n"
    "and folder trees. Every command but cut and join takes files, or folders\n"
    "(their files in the window's list order).\n";

constexpr std::string_view OutputAndExitStatus =
    "Results (lengths, what a dry run would do, with -v the files changed) go to\n"
    "standard output; problems, in the words of the window's status log, and a\n"
    "summary such as \"9 renamed, 2,068 unchanged, 1 skipped, 0 failed\" go to\n"
    "standard error. Exit status: 0 when no file failed, 1 when some file was\n"
    "refused or failed, 2 for a usage error, 130 when Ctrl+C stopped the work\n"
    "(what was being written is not left behind).\n";

// `text` wrapped at word boundaries, every line after the first indented to
// the help column.
std::string wrapped(std::string_view text)
{
    std::string result;
    // The caller has already padded the first line, so counting starts at the help column. A
    // column equal to HelpColumn means that no word stands on the current line yet.
    std::size_t column = HelpColumn;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // A word counts with the space before it: at column 70 a word of 8 letters still fits
        // (79), one of 9 goes to the next line (80). The first word of a line is never moved, so a
        // word too long for the width overruns it instead of leaving an empty line.
        if (column > HelpColumn && column + 1 + word.size() > HelpWidth) {
            result += "\n" + std::string(HelpColumn, ' ');
            column = HelpColumn;
        } else if (column > HelpColumn) {
            result += ' ';
            ++column;
        }
        result += word;
        // This counts bytes, so a character of several bytes makes a line wrap early, never late.
        column += word.size();
        // The space after the word goes with it; the last word has none and empties the text,
        // which ends the loop.
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
    return result;
}

// "  name   explanation", the explanation at the help column.
std::string row(const std::string& name, std::string_view help)
{
    std::string line = "  " + name;
    // At least two spaces part name and explanation. With the indent, a name of 18 characters
    // reaches column 20 and is padded by two; one of 19 keeps its line to itself, and the
    // explanation starts below it.
    line += line.size() + 1 < HelpColumn ? std::string(HelpColumn - line.size(), ' ') : "\n" + std::string(HelpColumn, ' ');
    return line + wrapped(help) + "\n";
}

std::string optionRow(const OptionEntry& entry)
{
    // Four spaces take the room of "-x, ", so the long names line up whether or not there is a
    // short one.
    std::string name = entry.shortName ? std::string("-") + entry.shortName + ", " : std::string("    ");
    name += "--" + std::string(entry.longName);
    if (entry.takesValue())
        name += " " + std::string(entry.valueName);
    return row(name, entry.help);
}

std::string programHelp()
{
    std::string text = "Usage: kelbrin-cli COMMAND [OPTIONS] NAME...\n\n" + std::string(ProgramIntro) + "\nCommands:\n";
    for (const CommandEntry& command : commandTable())
        text += row(std::string(command.name), command.summary);
    text += "\nOptions (see kelbrin-cli COMMAND --help for those of each command):\n";
    for (const OptionEntry& option : optionTable())
        text += optionRow(option);
    return text + "\n" + std::string(OutputAndExitStatus);
}

std::string commandHelp(const CommandEntry& command)
{
    std::string text = "Usage: kelbrin-cli " + std::string(command.name) + " [OPTIONS] " + std::string(command.operands)
        + "\n\n" + std::string(command.description) + "\n\nOptions:\n";
    for (const OptionEntry& option : optionTable()) {
        // The rows come in the order of the option table, not of the command's own list, so shared
        // options stand in the same order in the help of each command.
        const bool taken = takenByEveryCommand(option.option)
            || std::find(command.options.begin(), command.options.end(), option.option) != command.options.end();
        if (taken)
            text += optionRow(option);
    }
    return text + "\n" + std::string(OutputAndExitStatus);
}

}  // namespace

std::string helpText(Command command)
{
    // A command without a table entry gets the program's help; that is how --help works before any
    // command is named.
    const CommandEntry* entry = findCommand(command);
    return entry ? commandHelp(*entry) : programHelp();
}

std::string versionText()
{
    // An empty library name means a build without TagLib, and the second line then says that ID3v2
    // tags are left alone.
    const std::string library = id3v2LibraryName();
    return std::string("kelbrin-cli ") + KELBRIN_VERSION + "\n"
         + (library.empty() ? std::string("ID3v2 tags: left as they are (built without TagLib)\n")
                            : "ID3v2 tags: read and written with " + library + "\n");
}

std::string helpHint(Command command)
{
    // No command was recognised before the error, so there is no name to put into the hint;
    // commandName gives an empty string for a command that has no entry.
    if (command == Command::None)
        return "Try 'kelbrin-cli --help'.\n";
    return "Try 'kelbrin-cli " + commandName(command) + " --help'.\n";
}

}  // namespace kelbrin::cli
