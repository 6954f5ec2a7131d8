// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commands.h"

#include "cli/clitexts.h"
#include "cli/jsontext.h"
#include "cli/tally.h"
#include "cli/worklist.h"
#include "commands/tag/readtags.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "frontend/filefilters.h"
#include "texts/messages.h"

#include <array>
#include <utility>

namespace kelbrin::cli {

namespace {

using Field = std::pair<const char*, std::string TagText::*>;
// Both forms of output walk this table, so its order is the order of the fields in each, and a
// field added here appears in both. The names serve as JSON keys and as labels, where more than
// eight letters would leave no space before the value.
constexpr std::array<Field, 6> Fields{{
    {"title", &TagText::title},
    {"artist", &TagText::artist},
    {"album", &TagText::album},
    {"year", &TagText::year},
    {"comment", &TagText::comment},
    {"track", &TagText::track},
}};

constexpr const char* NotReadWithoutLibrary = "(frames not read: built without TagLib)";

// Each member brings its own ", " in front, so the result can follow the version directly; where
// the fields open an object, jsonOf cuts those two characters off.
std::string jsonFields(const TagText& text)
{
    std::string out;
    for (const auto& [name, member] : Fields)
        out += ", " + jsonString(name) + ": " + jsonString(text.*member);
    return out;
}

std::string jsonOf(const std::string& shown, const FileTags& tags)
{
    std::string out = "{" + jsonNameMembers("file", shown) + ", \"id3v1\": ";
    out += tags.id3v1 ? "{" + jsonFields(*tags.id3v1).substr(2) + "}" : "null";
    out += ", \"id3v2\": ";
    // The version alone tells whether the file has an ID3v2 tag. With a version but no fields, the
    // object holds just the version, which keeps a tag that was not read apart from null, no tag.
    if (tags.id3v2Version.empty())
        out += "null";
    else
        out += "{\"version\": " + jsonString(tags.id3v2Version) + (tags.id3v2 ? jsonFields(*tags.id3v2) : "") + "}";
    return out + "}";
}

void printTextOf(ConsoleOutput& output, const std::string& heading, const std::optional<TagText>& text)
{
    output.result("  " + heading);
    if (!text) {
        output.result(std::string("    ") + NotReadWithoutLibrary);
        return;
    }
    // Empty fields are left out. The name is padded, then cut to nine characters, so "year" gets
    // five spaces and "comment" two, and the values line up.
    for (const auto& [name, member] : Fields)
        if (!((*text).*member).empty())
            output.result("    " + (std::string(name) + "        ").substr(0, 9) + (*text).*member);
}

void printReadable(ConsoleOutput& output, const std::string& shown, const FileTags& tags)
{
    output.result(shown);
    if (!tags.id3v2Version.empty())
        printTextOf(output, "ID3v" + tags.id3v2Version, tags.id3v2);
    if (tags.id3v1)
        printTextOf(output, "ID3v1", tags.id3v1);
    if (!tags.id3v1 && tags.id3v2Version.empty())
        output.result("  no tags");
}

}  // namespace

// Works through the folders gatherWork returns, reading and printing one file at a time. A file
// that cannot be read gets a status line and is counted, and the run goes on; just the failed
// count can move the exit code from ExitAllDone.
int runShow(const Invocation& invocation, ConsoleOutput& output)
{
    Tally tally;
    bool first = true;
    if (invocation.json)
        output.result("[");
    for (const FolderWork& folder : gatherWork(invocation.operands, filters::Audio.mask, invocation.recursive)) {
        for (const std::string& line : folder.cannotOpen) {
            output.statusLine(line);
            ++tally.failed;
        }
        // Filled by the recursive walk alone; without it, links to files are among the names and
        // are read.
        for (const std::string& name : folder.linksNotFollowed) {
            output.statusLine(texts::linkNotFollowed(shownPath(folder, name)));
            ++tally.skipped;
        }
        for (const std::string& name : folder.names) {
            const std::string shown = shownPath(folder, name);
            const std::optional<FileTags> tags = readFileTags(folder.folder / pathFromUtf8(name));
            if (!tags) {
                output.statusLine(messages::withReason(messages::cannotOpen(shown), systemFailureReason()));
                ++tally.failed;
                continue;
            }
            ++tally.changed;
            if (invocation.json) {
                // The comma goes before an entry, not after, because a later file may fail to open
                // and add none. `first` therefore changes only once an entry is out.
                output.result((first ? "  " : ", ") + jsonOf(shown, *tags));
                first = false;
            } else {
                printReadable(output, shown, *tags);
            }
        }
    }
    if (invocation.json)
        output.result("]");
    // The tags are the result; a summary would only repeat them.
    return tally.exitCode();
}

}  // namespace kelbrin::cli
