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
     "work on every folder below the folders given, folder by folder, in name order; a link to a file met there is "
     "not followed"},
    {Option::DryRun, "dry-run", 'n', "",
     "say on standard output what would be written, replaced or renamed, with the values; change nothing"},
    {Option::Verbose, "verbose", 'v', "", "name on standard output each file written, tagged or renamed"},
    {Option::Artist, "artist", 0, "TEXT", "the Artist field (30 characters); by default the name of the folder above"},
    {Option::Album, "album", 0, "TEXT", "the Album field (30 characters); by default the name of the folder"},
    {Option::Year, "year", 0, "TEXT", "the Year field (4 characters)"},
    {Option::Comment, "comment", 0, "TEXT", "the Comment field (30 characters)"},
    {Option::Previous, "previous", 0, "", "keep what an existing tag holds where a field is empty"},
    {Option::KeepTitle, "keep-title", 0, "",
     "with --previous: keep the existing title too (the window checks NoName with Previous)"},
    {Option::AddId3v2, "add-id3v2", 0, "", "also give a file without an ID3v2 tag a new one (ID3v2.4), in front of its stream; a wave file gets none"},
    {Option::Json, "json", 0, "",
     "one JSON array on standard output, an object a file: \"file\", \"id3v1\" and \"id3v2\" (null where the file "
     "has no such tag; \"id3v2\" has its \"version\")"},
    {Option::Mark, "mark", 0, "MARK", "the mark to take off: '!' (the default) or '!!s'"},
    {Option::Output, "output", 'o', "NAME", "the outputs' base name; with a folder, taken from where you stand"},
    {Option::Adjust, "adjust", 0, "", "let FILE2 overlap the last 190 bytes of FILE1 (two constant 128 kbit/s, 44.1 kHz stereo streams only)"},
    {Option::Gapless, "gapless", 0, "",
     "cut or join on whole frames so that the parts play back exactly as the whole, to the sample; writes .mp3 files "
     "(always so for other streams than constant 128 kbit/s, 44.1 kHz stereo)"},
    {Option::Mp3, "mp3", 0, "", "write plain .mp3 files instead of wrapped .wav files"},
    {Option::Quiet, "quiet", 'q', "", "print nothing but results and usage errors"},
    {Option::Help, "help", 'h', "", "show this help (kelbrin-cli COMMAND --help for one command)"},
    {Option::Version, "version", 'V', "", "show the version"},
};

constexpr std::string_view FilesOrFolders = "FILE|FOLDER...";

}  // namespace

std::span<const OptionEntry> optionTable() { return Options; }

const std::vector<CommandEntry>& commandTable()
{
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
         "Writes an ID3 version 1 tag into each .mp3 and .wav file: the title from the\n"
         "file name without its first three characters (\"01 Intro.mp3\" gets \"Intro\"),\n"
         "and the fields below. Artist and Album default, for each folder, to the names\n"
         "of the folder above and of the folder itself, as the window fills them when\n"
         "that folder is opened.\n"
         "\n"
         "A file that begins with an ID3v2.3 or 2.4 tag has its title, artist, album,\n"
         "year, comment and track frames set to the same values, whole (not cut at 30\n"
         "characters, in Unicode where needed); every other frame stays as it was. A\n"
         "field kept by --previous or --keep-title leaves its frame as it is; an empty\n"
         "field removes it. A file that holds no MPEG audio is not tagged.",
         {Option::Recursive, Option::DryRun, Option::Verbose, Option::Artist, Option::Album, Option::Year,
          Option::Comment, Option::Previous, Option::KeepTitle, Option::AddId3v2},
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
         "start and the end left out where the file states it. In a folder, its .mp3\n"
         "and .wav files are taken. A file that the editor refuses gets its reason on\n"
         "standard error.",
         {Option::Recursive}, 1, AnyNumber},
        {Command::Show, "show", FilesOrFolders, "print what the ID3 tags of each file hold",
         "Prints, for each file, what its ID3 version 1 and version 2 tags hold: title,\n"
         "artist, album, year, comment and track, and the tag versions. In a folder,\n"
         "its .mp3 and .wav files are taken.",
         {Option::Recursive, Option::Json}, 1, AnyNumber},
        {Command::Cut, "cut", "FILE POSITION", "cut a file in two at a time position",
         "Cuts FILE at POSITION into two files (NAME is \"NewFileName\" unless given).\n"
         "POSITION is minutes, seconds and milliseconds as the editor takes them\n"
         "(\"0:40,000\", \"1:05,000\"), or m:ss (\"1:05\"), or m:ss.mmm (\"1:05.250\").\n"
         "A constant 128 kbit/s, 44.1 kHz stereo stream is cut at that very byte into\n"
         "two wrapped files, NAME1.wav and NAME2.wav (NAME1.mp3 and NAME2.mp3 with\n"
         "--mp3). With --gapless, and always for any other stream, the cut is gapless:\n"
         "NAME1.mp3 and NAME2.mp3 play, one after the other, exactly the samples of\n"
         "FILE, split at the sample nearest POSITION of what a player plays. The\n"
         "outputs go beside FILE unless NAME has a folder. An output is never one of the\n"
         "files read, and nothing is left of a failed cut.",
         {Option::DryRun, Option::Verbose, Option::Output, Option::Gapless, Option::Mp3}, 2, 2},
        {Command::Join, "join", "FILE1 FILE2", "join two files into one",
         "Writes FILE1 followed by FILE2 as one wrapped file, NAME.wav (\"FILE1 + FILE2\"\n"
         "by base names unless given; NAME.mp3 with --mp3), beside FILE1 unless NAME has\n"
         "a folder. With --gapless, and always unless both are constant 128 kbit/s,\n"
         "44.1 kHz stereo streams, they are joined frame by frame into NAME.mp3, and must\n"
         "share MPEG version, sampling rate and channel count; the two parts of a\n"
         "gapless cut join back into the file that was cut.",
         {Option::DryRun, Option::Verbose, Option::Output, Option::Adjust, Option::Gapless, Option::Mp3}, 2, 2},
    };
    return entries;
}

bool takenByEveryCommand(Option option) { return option == Option::Help || option == Option::Quiet; }

const OptionEntry* findOption(Option option)
{
    const auto it = std::find_if(std::begin(Options), std::end(Options), [&](const OptionEntry& o) { return o.option == option; });
    return it == std::end(Options) ? nullptr : &*it;
}

const CommandEntry* findCommand(Command command)
{
    const auto& entries = commandTable();
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const CommandEntry& c) { return c.command == command; });
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace kelbrin::cli
