// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"
#include "cli/console.h"
#include "cli/helptext.h"
#include "cli/nameorder.h"
#include "cli/options.h"
#include "cli/tally.h"
#include "cli/terminaltext.h"

#include <cstdio>
#include <variant>

namespace {

using namespace kelbrin::cli;

// Writes the bytes by their count and not as a format, so a percent sign in a quoted argument
// comes out as typed.
void print(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

int run(const Invocation& invocation)
{
    // Help and version must be answered before any command runs: the parser returns such an
    // invocation without checking its operands, which the commands index directly. With both
    // given, help wins.
    if (invocation.help) {
        print(stdout, helpText(invocation.command));
        return ExitAllDone;
    }
    if (invocation.version) {
        print(stdout, versionText());
        return ExitAllDone;
    }
    catchInterrupt();
    // Folders are listed and walked in the user's alphabetical order, as the window lists them.
    static const std::unique_ptr<kelbrin::NameOrder> order = userNameOrder();
    // Without a collator the plain order stays in force. The static pointer keeps the order alive
    // after this function returns.
    if (order)
        kelbrin::useNameOrder(*order);
    ConsoleOutput output(invocation.quiet, Terminals{standardOutputIsTerminal(), standardErrorIsTerminal()},
                         terminalColumns());
    // Whatever has no case here runs as a batch command, so a new command of another kind needs
    // its own. A missing command doesn't get this far, since the parser refuses it unless help or
    // version was asked for.
    switch (invocation.command) {
    case Command::Length: return runLength(invocation, output);
    case Command::Show: return runShow(invocation, output);
    case Command::Cut: return runCutCommand(invocation, output);
    case Command::Join: return runJoinCommand(invocation, output);
    default: return runBatchCommand(invocation, output);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    prepareConsole();
    const auto parsed = parseArguments(commandLineArguments(argc, argv));
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        // The line may quote what was typed, which need not be safe to show.
        const std::string text = standardErrorIsTerminal() ? terminalSafe(error->text) : error->text;
        // The command stored with the error decides whether the hint points to that command's help
        // or to the program's.
        print(stderr, "kelbrin-cli: " + text + "\n" + helpHint(error->command));
        return ExitUsage;
    }
    return run(std::get<Invocation>(parsed));
}
