#include "cli/commands.h"

#include "cli/consoleprogress.h"
#include "cli/consolereport.h"
#include "cli/cutposition_text.h"
#include "cli/dryrun.h"
#include "cli/tally.h"
#include "cli/worklist.h"
#include "commands/editor/cut.h"
#include "commands/editor/editoutput.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "commands/editor/lengthtext.h"
#include "files/filesystem.h"
#include "files/folderlisting.h"

namespace kelbrin::cli {

namespace {

// The folder of a named file, and its name there, as the editor loads it
// from the window's list.
struct NamedFile {
    std::filesystem::path folder;
    std::string name;
};

NamedFile namedFile(const std::string& operand)
{
    const std::filesystem::path path = operandPath(operand);
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(path, error).parent_path();
    return {folder, utf8FromPath(path.filename())};
}

std::string trimmedLeft(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

// The output base name: as given, or the editor's proposal. A name with a
// folder is taken from where the user stands, not from the first file's folder.
std::string outputBaseName(const Invocation& invocation, const FilePair& pair)
{
    if (!invocation.output)
        return pair.outputBaseName();
    const std::filesystem::path given = operandPath(*invocation.output);
    if (!given.has_parent_path())
        return *invocation.output;
    std::error_code error;
    return utf8FromPath(std::filesystem::absolute(given, error));
}

int finishEdit(const EditOutcome& outcome, ConsoleOutput& output, ConsoleReport& report)
{
    report.print({});
    Tally tally;
    if (outcome.cancelled)
        tally.cancelled = true;
    else if (!outcome.error.empty()) {
        output.statusLine(oneLine(outcome.error));
        ++tally.failed;
    } else {
        ++tally.done;
    }
    output.statusLine(tally.summary(false));
    return tally.exitCode();
}

int planEdit(const FilePair& pair, const std::string& baseName, std::initializer_list<std::string_view> endings,
             ConsoleOutput& output)
{
    Tally tally;
    for (std::string_view ending : endings) {
        const EditOutput planned = editOutput(pair, baseName, ending);
        if (std::string refusal = refuseEditOutput(planned, pair); !refusal.empty()) {
            output.statusLine(refusal);
            ++tally.failed;
        } else {
            output.statusLine(plannedOutput(planned.path, planned.name));
        }
    }
    if (tally.failed == 0)
        tally.done = 1;
    output.statusLine(tally.summary(true));
    return tally.exitCode();
}

// Loads the pair as the editor does; false after saying why not.
bool loadPair(FilePair& pair, const NamedFile& first, const std::string& second, ConsoleOutput& output)
{
    // The window has listed the folder before its editor writes there.
    clearLeftoversOf(first.folder);
    const PairLoad load = pair.load(first.folder, first.name, second);
    if (load.loaded)
        return true;
    output.statusLine(oneLine(load.error));
    Tally tally;
    tally.refused = 1;
    output.statusLine(tally.summary(false));
    return false;
}

}  // namespace

int runLength(const Invocation& invocation, ConsoleOutput& output)
{
    Tally tally;
    for (const std::string& operand : invocation.operands) {
        const NamedFile file = namedFile(operand);
        FilePair pair;
        const PairLoad load = pair.load(file.folder, file.name, {});
        if (!load.loaded) {
            output.statusLine(oneLine(load.error));
            ++tally.refused;
            continue;
        }
        output.result(trimmedLeft(pair.lengthText(0)) + "  " + operand);
        ++tally.done;
    }
    // Lengths are the result; a summary would only repeat them.
    return tally.exitCode();
}

int runCutCommand(const Invocation& invocation, ConsoleOutput& output)
{
    const NamedFile file = namedFile(invocation.operands[0]);
    FilePair pair;
    if (!loadPair(pair, file, {}, output))
        return ExitSomeNotDone;
    const std::string baseName = outputBaseName(invocation, pair);
    if (invocation.dryRun)
        return planEdit(pair, baseName, {FirstPartEnding, SecondPartEnding}, output);
    ConsoleProgress progress(output, 1);
    ConsoleReport report(output);
    CopyBuffer buffer = makeCopyBuffer();
    progress.fileStarted(0, 1, pair.nameText(0));
    const EditOutcome outcome =
        runCut(pair, baseName, editorCutPosition(invocation.operands[1]), buffer, &progress);
    progress.filesDone();
    return finishEdit(outcome, output, report);
}

int runJoinCommand(const Invocation& invocation, ConsoleOutput& output)
{
    const NamedFile first = namedFile(invocation.operands[0]);
    const NamedFile second = namedFile(invocation.operands[1]);
    // The pair lives in File 1's folder; File 2 is reached from there.
    const std::string secondName = second.folder == first.folder
        ? second.name
        : utf8FromPath(second.folder / pathFromUtf8(second.name));
    FilePair pair;
    if (!loadPair(pair, first, secondName, output))
        return ExitSomeNotDone;
    const std::string baseName = outputBaseName(invocation, pair);
    if (invocation.dryRun)
        return planEdit(pair, baseName, {JoinedEnding}, output);
    ConsoleProgress progress(output, 1);
    ConsoleReport report(output);
    CopyBuffer buffer = makeCopyBuffer();
    progress.fileStarted(0, 1, pair.nameText(0));
    const EditOutcome outcome = runJoin(pair, baseName, invocation.adjust, report, buffer, &progress);
    progress.filesDone();
    return finishEdit(outcome, output, report);
}

}  // namespace kelbrin::cli
