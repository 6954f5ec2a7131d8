// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/reason.h"
#include "files/recovery.h"
#include "formats/content/filecontent.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The program's words, in one table: those of each file's outcome, which
// the core produces, and those that the window and the command line say
// around them. The core includes nothing outside itself, so the table lives
// here, and both front ends read it.
namespace kelbrin::messages {

inline constexpr std::string_view ConvertingWait = "Converting files. Wait!";
inline constexpr std::string_view ConversionCompleted = "Conversion completed";
inline constexpr std::string_view ChooseTheFile = "Choose the file";
inline constexpr std::string_view ProblemsWhileWriting = "Problems while writing";
inline constexpr std::string_view ChooseOneOrTwoFiles = "Choose one or two files !";

inline std::string cancelled(int done, int selected)
{
    return "Cancelled: " + std::to_string(done) + " of " + std::to_string(selected) + " files done";
}

inline std::string notFound(std::string_view name) { return "File " + std::string(name) + " not found"; }
inline std::string notMp3(std::string_view name) { return "Not \".mp3\": " + std::string(name); }
inline std::string notWav(std::string_view name) { return "Not \".wav\": " + std::string(name); }
// No space before "too": "s.wavtoo short" is the program's own text, kept as users know it.
inline std::string tooShort(std::string_view name) { return std::string(name) + "too short"; }
inline std::string notStandard(std::string_view name) { return std::string(name) + " is not in standard mp3 format !"; }

// A failure line with its reason after the file name: "Cannot tag: a.mp3 (read-only)".
inline std::string withReason(std::string line, std::string_view reason)
{
    if (!reason.empty())
        line += " (" + std::string(reason) + ")";
    return line;
}
inline std::string withReason(std::string line, const FailureReason& reason)
{
    return withReason(std::move(line), std::string_view(reason.words));
}

inline std::string cannotOpen(std::string_view name) { return "Cannot open: " + std::string(name); }
inline std::string cannotWrite(std::string_view name) { return "Cannot write: " + std::string(name); }
inline std::string wouldOverwriteInput(std::string_view name) { return "Would overwrite the input: " + std::string(name); }
inline std::string tooLarge(std::string_view name) { return std::string(name) + " is too large"; }
inline std::string notPutBack(std::string_view name) { return std::string(name) + " could not be put back as it was"; }
// A killed run's record would put old bytes or names back over a file that
// something else has changed since: the file stays as it is.
inline std::string leftChangedSince(std::string_view name) { return "Left as it is, changed since: " + std::string(name); }

// What recovery did in a folder after a command was interrupted there.
inline std::string_view interruptedCommand(JournalCommand command)
{
    switch (command) {
    case JournalCommand::SetTag: return "Set Tag";
    case JournalCommand::RemoveExcl: return "Remove !";
    case JournalCommand::RemoveExclExcls: return "Remove !!s";
    case JournalCommand::Cut: return "Cut";
    case JournalCommand::Unnamed: break;
    }
    return "run";
}
inline std::string fileCount(std::size_t files) { return std::to_string(files) + (files == 1 ? " file" : " files"); }
inline std::string putBackAfter(JournalCommand command, std::size_t files)
{
    return "Put back after an interrupted " + std::string(interruptedCommand(command)) + ": " + fileCount(files);
}
inline std::string finishedAfter(JournalCommand command, std::size_t files)
{
    return "Finished after an interrupted " + std::string(interruptedCommand(command)) + ": " + fileCount(files);
}
// A dry run in a folder where an interrupted run left its journal.
inline constexpr std::string_view WouldPutRightFirst = "Would first put right what an interrupted run left here";
// The progress dialog's title while the window recovers a folder it reads.
inline constexpr std::string_view PuttingBack = "Putting back interrupted changes";
inline std::vector<std::string> recoveryLines(const RecoveryReport& report)
{
    std::vector<std::string> lines;
    for (const RecoveryReport::Run& run : report.runs) {
        if (!run.putBack.empty())
            lines.push_back(putBackAfter(run.command, run.putBack.size()));
        if (!run.finished.empty())
            lines.push_back(finishedAfter(run.command, run.finished.size()));
    }
    for (const std::string& name : report.leftAsTheyAre)
        lines.push_back(leftChangedSince(name));
    for (const RecoveryReport::NotPutBack& file : report.notPutBack)
        lines.push_back(withReason(notPutBack(file.name), file.reason));
    return lines;
}
// The change is in place, but the disk reported an error when its folder was
// flushed: a power cut before the disk catches up could still take it back.
inline std::string writtenNotConfirmed(std::string_view name)
{
    return "Written, but not confirmed on the disk: " + std::string(name);
}
inline std::string renamedNotConfirmed(std::string_view name)
{
    return "Renamed, but not confirmed on the disk: " + std::string(name);
}

// Tags, playlists and renaming.
inline constexpr std::string_view TagsInserted = "TAGs inserted.";
inline constexpr std::string_view M3uWritten = "m3u written.";
inline constexpr std::string_view ExclRemoved = "! removed.";
inline constexpr std::string_view ExclExclsRemoved = "!!s removed.";
inline std::string cannotTag(std::string_view name) { return "Cannot tag: " + std::string(name); }
// A file that holds no MPEG audio is not tagged.
inline std::string notAnMp3File(std::string_view name) { return "Not an MP3 file: " + std::string(name); }
// The ID3v1 tag is written, but an ID3v2 tag at the file's start is left as it was.
inline std::string id3v22NotUpdated(std::string_view name) { return "ID3v2.2 tag not updated: " + std::string(name); }
// Its frames do not add up: rewriting it could lose what they hold.
inline std::string id3v2DamagedNotUpdated(std::string_view name)
{
    return withReason("ID3v2 tag not updated: " + std::string(name), "damaged");
}
// --add-id3v2 puts nothing in front of a wave header: the file would no
// longer be a wave file. Its ID3v1 tag is written.
inline std::string id3v2NotAddedToWave(std::string_view name) { return "ID3v2 not added to a wave file: " + std::string(name); }
inline std::string cannotRename(std::string_view name) { return "Cannot rename: " + std::string(name); }
// The name is shown with its line breaks as '?', on one line of the log.
inline std::string notInPlaylist(std::string_view name)
{
    std::string shown(name);
    for (char& c : shown)
        if (c == '\r' || c == '\n')
            c = '?';
    return "Not in the playlist: " + shown;
}

// The cut and join editor.
inline constexpr std::string_view StandardFormatNote = " (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)";
inline std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }
inline std::string emptyOrNotStandardMp3(std::string_view name)
{
    return quoted(name) + " is empty or not in standard mp3 format !\n\n" + std::string(StandardFormatNote);
}
inline std::string notStandardMp3(std::string_view name)
{
    return quoted(name) + " is not in standard mp3 format !\n\n" + std::string(StandardFormatNote);
}
// A file that holds no Layer III stream: the refusal and a line that says what it holds.
inline std::string notLayer3Mp3(std::string_view name, std::string_view found)
{
    return notStandardMp3(name) + "\n(" + std::string(found) + ")";
}
// What a refused file holds, as its refusal names it.
inline std::string whatFileHolds(const FileContent& content)
{
    using Kind = FileContent::Kind;
    switch (content.kind) {
    case Kind::Empty:
        return "an empty file";
    case Kind::JpegPicture:
        return "a JPEG picture";
    case Kind::PngPicture:
        return "a PNG picture";
    case Kind::PcmWave:
        return "a PCM wave file";
    case Kind::Text:
        return "text";
    case Kind::Id3v2TagOnly:
        return "an ID3v2 tag without audio";
    case Kind::MpegAudio:
        if (content.header)
            return content.header->describe();
        break;
    case Kind::Unknown:
    case Kind::ReadError:
        break;
    }
    return "no MPEG audio frame";
}
inline std::string notLayer3Mp3(std::string_view name, const FileContent& content)
{
    return notLayer3Mp3(name, whatFileHolds(content));
}
// Set Tag's refusal, with what the file holds instead: "Not an MP3 file: cover.jpg (a JPEG picture)".
inline std::string notAnMp3File(std::string_view name, const FileContent& content)
{
    return withReason(notAnMp3File(name), whatFileHolds(content));
}
inline std::string notSameFormat(std::string_view first, std::string_view second)
{
    return "File 2 is not in the same format as File 1 (" + std::string(first) + " / " + std::string(second) + ")";
}
inline constexpr std::string_view AdjustNeedsStandardStreams =
    "Adjust works on two standard streams only (MPEG 1.0 layer 3, 128kbit/s, 44,1 KHz, Stereo)";
inline std::string cannotBeOpened(std::string_view name) { return quoted(name) + " cannot be opened"; }
inline constexpr std::string_view InsertCutPosition = "Insert minutes, seconds and milliseconds";
inline std::string cutOutsideFirstFile(std::string_view lengthText)
{
    return "The cut position must lie inside File 1 (" + std::string(lengthText) + ")";
}
inline constexpr std::string_view InsertOutputName = "Insert the name of the output file";
inline std::string wouldOverwriteLoadedFile(std::string_view name) { return "Would overwrite a loaded file: " + std::string(name); }
inline constexpr std::string_view JoinAdjusted = "Join adjusted !";

}  // namespace kelbrin::messages
