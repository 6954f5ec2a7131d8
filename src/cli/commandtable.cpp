// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/commandtable.h"

#include <algorithm>
#include <array>

namespace kelbrin::cli {

namespace {

// Counted by the compiler, so that an option added is an option listed.
constexpr OptionEntry Options[] = {
    {Option::Recursive, "recursive", 'r', "",
     "work on every folder below the folders given, folder by folder, in name order; a link to a file or a folder "
     "met there is not followed"},
    {Option::DryRun, "dry-run", 'n', "",
     "say on standard output what would be written, replaced or renamed, with the values; change nothing (with -r, "
     "files are named by their path below the folder given)"},
    {Option::Verbose, "verbose", 'v', "",
     "name on standard output each file written, tagged (with its fields) or renamed"},
    {Option::Artist, "artist", 0, "TEXT",
     "the Artist field (30 characters); by default the name of the folder above (with -r, not for the files directly "
     "in a folder given)"},
    {Option::Album, "album", 0, "TEXT",
     "the Album field (30 characters); by default the name of the folder (with -r, not for the files directly in a "
     "folder given)"},
    {Option::Year, "year", 0, "YYYY", "the year: four digits, or '' to clear it; by default the year is kept"},
    {Option::Comment, "comment", 0, "TEXT",
     "the comment (30 characters in the ID3v1 tag), '' to clear it; by default the comment is kept"},
    {Option::KeepTitle, "keep-title", 0, "", "keep the existing title instead of taking it from the file name"},
    {Option::ClearOthers, "clear-others", 0, "",
     "write every field as the window does: the year and comment not given are cleared, the genre too"},
    {Option::Previous, "previous", 0, "", "accepted as before; fields not given are kept anyway"},
    {Option::AddId3v2, "add-id3v2", 0, "", "also give a file without an ID3v2 tag a new one (ID3v2.4), in front of its stream; a wave file gets none"},
    {Option::Json, "json", 0, "",
     "one JSON array on standard output, an object a file; show: \"file\", \"id3v1\" and \"id3v2\" (null where "
     "the file has no such tag; \"id3v2\" has its \"version\"); length: \"file\", \"length\", \"ms\", \"samples\" "
     "and, for a constant 128 kbit/s, 44.1 kHz stereo stream, \"byteRateMs\""},
    {Option::Mark, "mark", 0, "MARK", "the mark to take off: '!' (the default) or '!!s'"},
    {Option::Output, "output", 'o', "NAME", "the outputs' base name; with a folder, taken from where you stand"},
    {Option::Adjust, "adjust", 0, "",
     "a byte join (as --bytes) in which FILE2 overlaps the last 190 bytes of FILE1 (two constant 128 kbit/s, 44.1 kHz "
     "stereo streams only)"},
    {Option::Gapless, "gapless", 0, "",
     "cut or join on whole frames so that the parts play back exactly as the whole, to the sample, into .mp3 files "
     "(the default)"},
    {Option::Bytes, "bytes", 0, "",
     "cut or join a constant 128 kbit/s, 44.1 kHz stereo stream byte for byte, as the window does with Gapless off, "
     "into wrapped .wav files; other streams stay gapless"},
    {Option::Mp3, "mp3", 0, "", "with --bytes: write plain .mp3 files instead of wrapped .wav files"},
    {Option::Quiet, "quiet", 'q', "", "print nothing but results and usage errors"},
    {Option::Help, "help", 'h', "", "show this help (kelbrin-cli COMMAND --help for one command)"},
    {Option::Version, "version", 'V', "", "show the version"},
};

// Shown on the usage line of the commands that work on whole folders as well as on single files;
// cut and join spell out their own operands. The text only informs: how many operands a command
// takes stands in the two numbers at the end of its entry, here 1 and AnyNumber, so a change to
// one has to be made in the other as well.
constexpr std::string_view FilesOrFolders = "FILE|FOLDER...";

}  // namespace

// A view of the array above, not a copy: it stays valid for the whole run, and its length follows
// from the array. The rows stand in the order they were written, not in that of the Option
// enumeration (Recursive comes first here, Help there), so an enumerator's value is no index into
// this span; findOption does that lookup.
std::span<const OptionEntry> optionTable() { return Options; }

// Unlike the options, the commands can't be a plain constant array, because each entry owns a
// vector of its options. The list is therefore built once, on the first call, and every later call
// returns a reference to the same object. It is const and lives until the program ends, so
// pointers to its entries, such as those findCommand returns, stay good.
const std::vector<CommandEntry>& commandTable()
{
    // Each entry is filled by position: command, name, operands, summary, description, options,
    // fewest and most operands. Keep that order, and leave off neither number: a missing last one
    // would become 0, not AnyNumber. As AnyNumber is the largest std::size_t, a plain "more than
    // maxOperands" test is never true for it, while cut and join, with 2 and 2, take exactly two.
    // The option lists leave out --help and --quiet, which takenByEveryCommand answers for.
    // Descriptions carry their own line breaks, so a changed sentence has to be wrapped again by
    // hand.
    static const std::vector<CommandEntry> entries{
        {Command::Convert, "convert", FilesOrFolders, "wrap each .mp3 file into a .wav file of the same name",
         "Wraps each .mp3 file in a 72-byte WAVE header, for programs that only accept\n"
         ".wav files: song.mp3 gives song.wav beside it. An existing .wav of that name\n"
         "is replaced, unless it is read-only. In a folder, its .mp3 files are taken.",
         {Option::Recursive, Option::DryRun, Option::Verbose}, 1, AnyNumber},
        {Command::ToMp3, "to-mp3", FilesOrFolders, "strip the header of each .wav file into an .mp3 file",
         "Writes the MP3 stream of each .wav file made by convert (or any wave file\n"
         "holding an MP3 stream) into an .mp3 file of the same name.\n"
         "In a folder, its .wav files are taken.",
         {Option::Recursive, Option::DryRun, Option::Verbose}, 1, AnyNumber},
        {Command::Tag, "tag", FilesOrFolders, "write ID3 tags (Artist and Album from the folders)",
         "Writes an ID3 version 1 tag into each .mp3 and .wav file and changes only\n"
         "what it is given: the title from the file name without its first three\n"
         "characters (\"01 Intro.mp3\" gets \"Intro\"), and Artist and Album, which\n"
         "default, for each folder, to the names of the folder above and of the\n"
         "folder itself, as the window fills them when that folder is opened. With\n"
         "-r, the files directly in a folder given keep their artist and album. The\n"
         "year and the comment are kept unless given ('' clears one), and so is the\n"
         "genre; a file without an ID3v1 tag gets them from its ID3v2 tag.\n"
         "\n"
         "A file that begins with an ID3v2.3 or 2.4 tag has its title, artist, album,\n"
         "year, comment and track frames set to the same values, whole (not cut at 30\n"
         "characters, in Unicode where needed); a track keeps its total (\"1/6\"), an\n"
         "album artist equal to the old artist follows the new one, and every other\n"
         "frame stays as it was. A field given empty removes its frame. A file that\n"
         "holds no MPEG audio is not tagged. -n and -v say for each field what it\n"
         "holds, \"(kept)\" where it stays and \"->\" where it changes.",
         {Option::Recursive, Option::DryRun, Option::Verbose, Option::Artist, Option::Album, Option::Year,
          Option::Comment, Option::KeepTitle, Option::ClearOthers, Option::Previous, Option::AddId3v2},
         1, AnyNumber},
        {Command::M3u, "m3u", FilesOrFolders, "write the folder's playlist and the one in the folder above",
         "Writes both playlists of each folder, its .mp3 and .wav files in list order:\n"
         "\"Album.m3u\" in the folder \"Album\", and \"Artist - Album.m3u\" in the folder\n"
         "above, whose lines lead into \"Album\". Given files, the playlists of their\n"
         "folder list those files. Existing playlists of those names are replaced.",
         {Option::Recursive, Option::DryRun, Option::Verbose, Option::Artist}, 1, AnyNumber},
        {Command::RemoveMark, "remove-mark", FilesOrFolders, "take a trailing ! (or !!s) off file names",
         "Renames each file whose base name ends in the mark: \"song!.mp3\" becomes\n"
         "\"song.mp3\" (one mark each time). A file is never renamed onto an existing\n"
         "name.",
         {Option::Recursive, Option::DryRun, Option::Verbose, Option::Mark}, 1, AnyNumber},
        {Command::Length, "length", FilesOrFolders, "print the playing length of each file",
         "Prints the playing length of each MP3 file (plain or made by convert) as the\n"
         "editor shows it, minutes, seconds and milliseconds, followed by the name:\n"
         "\"3:25,016  song.mp3\". It is what a player plays, the encoder's silence at the\n"
         "start and the end left out where the file states it, for every kind of\n"
         "stream. In a folder, its .mp3 and .wav files are taken. A file that the\n"
         "editor refuses gets its reason on standard error. With --json, \"ms\" and\n"
         "\"samples\" are what a player plays; \"byteRateMs\", given for a constant\n"
         "128 kbit/s, 44.1 kHz stereo stream, is its length at 16 bytes a millisecond,\n"
         "the timeline of the window's byte cut.",
         {Option::Recursive, Option::Json}, 1, AnyNumber},
        {Command::Show, "show", FilesOrFolders, "print what the ID3 tags of each file hold",
         "Prints, for each file, what its ID3 version 1 and version 2 tags hold: title,\n"
         "artist, album, year, comment and track, and the tag versions. In a folder,\n"
         "its .mp3 and .wav files are taken.",
         {Option::Recursive, Option::Json}, 1, AnyNumber},
        {Command::Cut, "cut", "FILE POSITION", "cut a file in two at a time position",
         "Cuts FILE at POSITION into two files (NAME is \"NewFileName\" unless given).\n"
         "POSITION is minutes and seconds (below 60), as m:ss (\"1:05\"), with up to\n"
         "three decimals after a point or a comma (\"1:05.250\", \"1:05,250\", \"1:05,5\").\n"
         "The cut is gapless: NAME1.mp3 and NAME2.mp3 play, one after the other,\n"
         "exactly the samples of FILE, split at the sample nearest POSITION of what a\n"
         "player plays, and both carry FILE's ID3v2 and ID3v1 tags. With --bytes, a\n"
         "constant 128 kbit/s, 44.1 kHz stereo stream is cut at that very byte into two\n"
         "wrapped files, NAME1.wav and NAME2.wav (NAME1.mp3 and NAME2.mp3 with --mp3),\n"
         "as the window cuts with Gapless off. The outputs go beside FILE unless NAME\n"
         "has a folder. An output is never one of the files read, and nothing is left\n"
         "of a failed cut.",
         {Option::DryRun, Option::Verbose, Option::Output, Option::Gapless, Option::Bytes, Option::Mp3}, 2, 2},
        {Command::Join, "join", "FILE1 FILE2", "join two files into one",
         "Writes FILE1 followed by FILE2 as one file, NAME.mp3 (\"FILE1 + FILE2\" by\n"
         "base names unless given), beside FILE1 unless NAME has a folder. They are\n"
         "joined frame by frame, gaplessly, and must share MPEG version, sampling rate\n"
         "and channel count; the two parts of a gapless cut join back into the file that\n"
         "was cut. NAME.mp3 carries FILE1's ID3v2 and ID3v1 tags; FILE2's are left out.\n"
         "With --bytes, two constant 128 kbit/s, 44.1 kHz stereo streams are joined byte\n"
         "for byte into one wrapped file, NAME.wav (NAME.mp3 with --mp3), as the window\n"
         "joins with Gapless off.",
         {Option::DryRun, Option::Verbose, Option::Output, Option::Adjust, Option::Gapless, Option::Bytes,
          Option::Mp3},
         2, 2},
    };
    // Returned by reference, so that callers share the one list and none pays for a copy of its
    // vectors.
    return entries;
}

// These two have rows in the option table, for their names and help, but stand in no command's own
// list. Whether a command accepts an option is therefore two questions: is it in the entry's
// options, or does this function say yes. Option::Version gets false here and is in no entry
// either, so by these tables it belongs to no command. An option meant for every command is added
// here, not to each entry.
bool takenByEveryCommand(Option option) { return option == Option::Help || option == Option::Quiet; }

// Leads from an enumerator to its row, and so to its names, its value and its help: Option::Output
// gives the row with "output", 'o' and "NAME", for which takesValue() is true; Option::Json gives
// one with no short name and no value. The result is nullptr when no row has that option. Each
// enumerator has a row now, but nothing makes the compiler check it, so a new one needs its row
// added by hand.
const OptionEntry* findOption(Option option)
{
    // A search from the top, as the rows are not sorted by option. The first match wins: a second
    // row for the same option would still be listed by optionTable but never found here.
    const auto it = std::find_if(std::begin(Options), std::end(Options), [&](const OptionEntry& o) { return o.option == option; });
    // The end is tested before the iterator is dereferenced, as there is no row there. The pointer
    // leads into the constant array, so the caller neither frees it nor has to copy the row.
    return it == std::end(Options) ? nullptr : &*it;
}

// The same lookup for commands, with the same nullptr when nothing matches. The Command
// enumeration is not declared beside this table, so a command added there has no entry until one
// is written in commandTable; until then this returns nullptr for it. Command::Cut, for example,
// gives the entry named "cut" with its operands "FILE POSITION".
const CommandEntry* findCommand(Command command)
{
    // The & matters: plain auto would copy the whole vector, and the pointer returned below would
    // lead into that copy, gone as soon as the function ends.
    const auto& entries = commandTable();
    // Compares the enumerator, not the name typed, so renaming a command for the user leaves this
    // lookup as it is.
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const CommandEntry& c) { return c.command == command; });
    // Points at the entry inside the shared list, which never grows or moves after it is built.
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace kelbrin::cli
