// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/dryrun.h"

#include "commands/convert/conversion.h"
#include "cli/clitexts.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/outputfile.h"
#include "texts/messages.h"
#include "commands/playlist/playlistplan.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "commands/tag/utf8text.h"

namespace kelbrin::cli {

namespace {

using Plan = std::vector<FileOutcome>;

bool nameTaken(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

FileOutcome done(std::string line) { return {std::move(line), false, FileOutcome::Kind::Done}; }

// How the run will open the file `name`, and so the plan.
Listed listedAs(const FolderWork& work, const std::string& name)
{
    return work.listed ? work.listed->identityOf(name) : Listed{};
}

// Convert and "to Mp3": the output of each input the command takes.
FileOutcome planConverting(const FolderWork& work, const std::string& name, bool wraps)
{
    std::filesystem::path output;
    const FileOutcome outcome = planConversion(work.folder, name, wraps, output, listedAs(work, name));
    if (!outcome.succeeded())
        return outcome;
    return done(plannedOutput(output, utf8FromPath(output.filename())));
}

std::string utf8FromLatin1(std::string_view text)
{
    constexpr unsigned FirstNonAscii = 0x80;
    std::string utf8;
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < FirstNonAscii) {
            utf8 += c;
            continue;
        }
        utf8 += static_cast<char>(0xC0 | (code >> 6));
        utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
    return utf8;
}

// A field of a tag record as text: its Latin-1 bytes up to the padding.
std::string fieldText(const TagRecord& record, id3v1::Field field)
{
    std::string text;
    for (std::size_t i = field.offset; i < field.offset + field.size; ++i)
        text += static_cast<char>(record[i]);
    const auto end = text.find_last_not_of(std::string(" \0", 2));
    text.resize(end == std::string::npos ? 0 : end + 1);
    return utf8FromLatin1(text);
}

// The frames an ID3v2 tag would get: a value in full, "" where its frame
// goes; a frame left as it is is not named.
std::string id3v2ValuesText(const Id3v2Values& values)
{
    const std::pair<std::string_view, const std::optional<std::string>*> fields[] = {
        {"title", &values.title}, {"artist", &values.artist},   {"album", &values.album},
        {"year", &values.year},   {"comment", &values.comment}, {"track", &values.track},
    };
    std::string text;
    for (const auto& [what, value] : fields)
        if (*value)
            text += (text.empty() ? "" : ", ") + std::string(what) + " \"" + **value + "\"";
    return text;
}

FileOutcome planSetTag(const std::filesystem::path& input, const std::string& name, const TagInputs& inputs,
                       const Listed& listed)
{
    const TagPlan plan = planTag(input, inputs, listed);
    if (!plan.record)
        return plan.outcome;
    const auto quoted = [&plan](std::string_view what, id3v1::Field field) {
        return std::string(what) + " \"" + fieldText(*plan.record, field) + "\"";
    };
    std::string line = texts::wouldTag(name) + " (" + quoted("title", id3v1::Title) + ", "
        + quoted("artist", id3v1::Artist) + ", " + quoted("album", id3v1::Album) + ", " + quoted("year", id3v1::Year)
        + ", " + quoted("comment", id3v1::Comment) + ")";
    if (plan.id3v2Values)
        line += "; ID3v" + plan.id3v2Version + ": " + id3v2ValuesText(*plan.id3v2Values)
            + (plan.rewritesFile ? " (the file written anew)" : "");
    if (!plan.outcome.statusLine.empty())
        line += "; " + plan.outcome.statusLine;
    return done(std::move(line));
}

FileOutcome planRenaming(const FolderWork& work, const std::string& name, std::string_view mark)
{
    const SuffixRemovalPlan plan = planSuffixRemoval(work.folder, name, mark, listedAs(work, name));
    return plan.renames() ? done(texts::wouldRename(name, plan.newName)) : plan.outcome;
}

void planPlaylistsOf(Plan& plan, const FolderWork& work, const std::string& artist)
{
    for (const PlannedPlaylist& playlist : plannedPlaylists(planPlaylists(work.folder, artist))) {
        plan.push_back(playlist.refusal.empty()
                           ? done(plannedOutput(playlist.path, playlist.name))
                           : FileOutcome::failed(messages::withReason(messages::cannotWrite(playlist.name),
                                                                      playlist.refusal),
                                                 playlist.refusal.code));
    }
}

}  // namespace

std::string plannedOutput(const std::filesystem::path& path, const std::string& name)
{
    return nameTaken(path) ? texts::wouldReplace(name) : texts::wouldWrite(name);
}

FolderPlan planFolder(const Invocation& invocation, const FolderWork& work, const FolderInputs& inputs)
{
    FolderPlan folderPlan;
    Plan& plan = folderPlan.files;
    bool anyFile = false;
    for (const std::string& name : work.names) {
        const std::filesystem::path input = work.folder / pathFromUtf8(name);
        if (!isExistingFile(input)) {
            plan.push_back(FileOutcome::failed(messages::withReason(messages::cannotOpen(name), Reason::NoSuchFile),
                                               Reason::NoSuchFile));
            continue;
        }
        anyFile = true;
        switch (invocation.command) {
        case Command::Convert: plan.push_back(planConverting(work, name, true)); break;
        case Command::ToMp3: plan.push_back(planConverting(work, name, false)); break;
        case Command::Tag: plan.push_back(planSetTag(input, name, inputs.tag, listedAs(work, name))); break;
        case Command::RemoveMark: plan.push_back(planRenaming(work, name, invocation.mark)); break;
        case Command::M3u: plan.push_back(planPlaylistEntry(name)); break;
        default: break;
        }
    }
    if (invocation.command == Command::M3u && anyFile)
        planPlaylistsOf(folderPlan.playlists, work, inputs.artist);
    return folderPlan;
}

}  // namespace kelbrin::cli
