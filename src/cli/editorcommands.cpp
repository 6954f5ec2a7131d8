// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include "texts/messages.h"
#include "cli/clitexts.h"
#include "cli/consoleprogress.h"
#include "cli/cutposition_text.h"
#include "cli/dryrun.h"
#include "cli/jsontext.h"
#include "cli/tally.h"
#include "cli/worklist.h"
#include "commands/editor/cut.h"
#include "commands/editor/editoutput.h"
#include "commands/editor/filepair.h"
#include "commands/editor/join.h"
#include "commands/editor/lengthtext.h"
#include "files/filesystem.h"
#include "files/folderlisting.h"
#include "files/recovery.h"
#include "files/temporaryname.h"
#include "frontend/filefilters.h"

#include <algorithm>
#include <initializer_list>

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

bool isFolder(const std::string& operand)
{
    std::error_code error;
    return std::filesystem::is_directory(operandPath(operand), error);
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

// Cut's or Join's outputs, by their endings.
std::vector<EditOutput> outputsOf(const FilePair& pair, const std::string& baseName,
                                  std::initializer_list<std::string_view> endings)
{
    std::vector<EditOutput> outputs;
    for (std::string_view ending : endings)
        outputs.push_back(editOutput(pair, baseName, ending));
    return outputs;
}

// The outcome's refusal as a command line words it: it names the files as
// given, where the window says "File 1" and "File 2".
std::string failureText(const Invocation& invocation, const EditOutcome& outcome)
{
    using Refusal = EditOutcome::PairRefusal;
    const auto& names = invocation.operands;
    if (outcome.pairRefusal == Refusal::CutOutsideFirstFile && outcome.arguments.size() == 1)
        return texts::cutOutsideFile(names[0], outcome.arguments[0]);
    if (outcome.pairRefusal == Refusal::NotSameFormat && outcome.arguments.size() == 2 && names.size() == 2)
        return texts::notSameFormatAs(names[1], names[0], outcome.arguments[0], outcome.arguments[1]);
    return oneLine(outcome.error);
}

// An output named into another folder than File 1's: that folder is
// recovered before anything is written there. A dry run writes nothing.
void recoverOutputFolders(const Invocation& invocation, const std::vector<EditOutput>& outputs,
                          const std::filesystem::path& firstFolder, ConsoleOutput& output)
{
    if (invocation.dryRun)
        return;
    std::vector<std::filesystem::path> recovered{firstFolder};
    for (const EditOutput& written : outputs) {
        const std::filesystem::path folder = written.path.parent_path();
        if (std::find(recovered.begin(), recovered.end(), folder) != recovered.end())
            continue;
        recovered.push_back(folder);
        for (const std::string& line : messages::recoveryLines(recoverFolder(folder)))
            output.statusLine(line);
    }
}

int finishEdit(const Invocation& invocation, const EditOutcome& outcome, const std::vector<EditOutput>& outputs,
               ConsoleOutput& output)
{
    Tally tally;
    if (outcome.cancelled) {
        tally.cancelled = true;
    } else if (!outcome.error.empty()) {
        output.statusLine(failureText(invocation, outcome));
        ++tally.failed;
    } else {
        ++tally.changed;
        for (const EditOutput& written : outputs) {
            if (invocation.dryRun)
                output.result(plannedOutput(written.path, written.name));
            else if (invocation.verbose)
                output.result(texts::wrote(written.name));
        }
    }
    output.statusLine(tally.summary(texts::changedWord(invocation.command), invocation.dryRun));
    return tally.exitCode();
}

// Loads the pair as the editor does; false after saying why not.
bool loadPair(const Invocation& invocation, FilePair& pair, const NamedFile& first, const std::string& second,
              ConsoleOutput& output)
{
    // The outputs go beside File 1: its folder is recovered before anything
    // is written there, as the window does on opening it. A dry run writes
    // nothing, and says what the run would put right first.
    if (!invocation.dryRun) {
        for (const std::string& line : messages::recoveryLines(recoverFolder(first.folder)))
            output.statusLine(line);
    } else if (const std::vector<std::string> leftovers = listLeftovers(first.folder);
               std::any_of(leftovers.begin(), leftovers.end(), [](const std::string& name) { return isJournalName(name); })) {
        output.statusLine(std::string(messages::WouldPutRightFirst));
    }
    const PairLoadResult load = pair.load(first.folder, first.name, second);
    if (load.loaded)
        return true;
    output.statusLine(oneLine(load.error));
    Tally tally;
    tally.failed = 1;
    output.statusLine(tally.summary(texts::changedWord(invocation.command), invocation.dryRun));
    return false;
}

// Gapless unless asked for the window's byte cut or byte join.
EditStyle styleOf(const Invocation& invocation) { return {!invocation.bytes, invocation.mp3}; }

EditReach reachOf(const Invocation& invocation)
{
    return invocation.dryRun ? EditReach::ChecksOnly : EditReach::Write;
}

// One file's length as a JSON object: what a player plays, and the byte
// rate's length where the stream has one.
std::string lengthJson(const std::string& shown, const LoadedStream& file)
{
    const std::int64_t ms = file.milliseconds(LengthKind::Playing);
    std::string out = "{" + jsonNameMembers("file", shown) + ", \"length\": "
        + jsonString(trimmedLeft(lengthText(ms))) + ", \"ms\": " + std::to_string(ms);
    if (file.frames)
        out += ", \"samples\": " + std::to_string(file.frames->playingSamples());
    if (file.isStandard())
        out += ", \"byteRateMs\": " + std::to_string(file.milliseconds(LengthKind::ByteRate));
    return out + "}";
}

// Prints the lengths as they come, in a JSON array when asked.
class LengthPrinter {
public:
    LengthPrinter(ConsoleOutput& output, bool json) : output_(output), json_(json)
    {
        if (json_)
            output_.result("[");
    }
    ~LengthPrinter()
    {
        if (json_)
            output_.result("]");
    }
    LengthPrinter(const LengthPrinter&) = delete;
    LengthPrinter& operator=(const LengthPrinter&) = delete;

    // One file's length on standard output, or why it has none; false then.
    bool print(const std::filesystem::path& folder, const std::string& name, const std::string& shown)
    {
        FilePair pair;
        const PairLoadResult load = pair.load(folder, name, {});
        if (!load.loaded) {
            output_.statusLine(oneLine(load.error));
            return false;
        }
        if (json_) {
            output_.result((first_ ? "  " : ", ") + lengthJson(shown, *pair.file(0)));
            first_ = false;
            return true;
        }
        // A player's length, for the standard stream too: the byte rate is the
        // timeline of the window's byte cut, not what anybody hears.
        output_.result(trimmedLeft(pair.lengthText(0, LengthKind::Playing)) + "  " + shown);
        return true;
    }

private:
    ConsoleOutput& output_;
    bool json_;
    bool first_ = true;
};

}  // namespace

int runLength(const Invocation& invocation, ConsoleOutput& output)
{
    Tally tally;
    const auto count = [&tally](bool measured) { ++(measured ? tally.changed : tally.failed); };
    LengthPrinter printer(output, invocation.json);
    for (const std::string& operand : invocation.operands) {
        if (!isFolder(operand)) {
            const NamedFile file = namedFile(operand);
            count(printer.print(file.folder, file.name, operand));
            continue;
        }
        // A folder gives its files' lengths, as the window lists them.
        for (const FolderWork& folder : gatherWork({operand}, filters::Audio.mask, invocation.recursive)) {
            for (const std::string& line : folder.cannotOpen) {
                output.statusLine(line);
                ++tally.failed;
            }
            for (const std::string& name : folder.linksNotFollowed) {
                output.statusLine(texts::linkNotFollowed(shownPath(folder, name)));
                ++tally.skipped;
            }
            for (const std::string& name : folder.names)
                count(printer.print(folder.folder, name, shownPath(folder, name)));
        }
    }
    // Lengths are the result; a summary would only repeat them.
    return tally.exitCode();
}

int runCutCommand(const Invocation& invocation, ConsoleOutput& output)
{
    const NamedFile file = namedFile(invocation.operands[0]);
    FilePair pair;
    if (!loadPair(invocation, pair, file, {}, output))
        return ExitSomeNotDone;
    const std::string baseName = outputBaseName(invocation, pair);
    ConsoleProgress progress(output, 1, pair.file(0) ? pair.file(0)->file.size() : 0);
    CopyBuffer buffer = makeCopyBuffer();
    progress.fileStarted(0, 1, pair.nameText(0));
    const EditStyle style = styleOf(invocation);
    // The parser has refused a position that cannot be read.
    const std::string position = editorCutPosition(invocation.operands[1]).value_or(std::string());
    const auto endings = cutEndings(pair, style);
    const std::vector<EditOutput> outputs = outputsOf(pair, baseName, {endings[0], endings[1]});
    recoverOutputFolders(invocation, outputs, file.folder, output);
    const EditOutcome outcome =
        runCut(pair, baseName, position, buffer, &progress, reachOf(invocation), style);
    progress.filesDone();
    return finishEdit(invocation, outcome, outputs, output);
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
    if (!loadPair(invocation, pair, first, secondName, output))
        return ExitSomeNotDone;
    const std::string baseName = outputBaseName(invocation, pair);
    std::int64_t bytes = 0;
    for (int i = 0; i < 2; ++i)
        bytes += pair.file(i) ? pair.file(i)->file.size() : 0;
    ConsoleProgress progress(output, 1, bytes);
    CopyBuffer buffer = makeCopyBuffer();
    progress.fileStarted(0, 1, pair.nameText(0));
    const EditStyle style = styleOf(invocation);
    const std::vector<EditOutput> outputs = outputsOf(pair, baseName, {joinedEnding(pair, style)});
    recoverOutputFolders(invocation, outputs, first.folder, output);
    const EditOutcome outcome =
        runJoin(pair, baseName, invocation.adjust, buffer, &progress, reachOf(invocation), style);
    progress.filesDone();
    // As the editor tells how its output was made.
    if (invocation.adjust && outcome.wroteOutputs() && !invocation.dryRun)
        output.statusLine(std::string(messages::JoinAdjusted));
    return finishEdit(invocation, outcome, outputs, output);
}

}  // namespace kelbrin::cli
