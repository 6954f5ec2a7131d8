#include "cli/helptext.h"

#ifndef KELBRIN_VERSION
#define KELBRIN_VERSION "unknown"
#endif

namespace kelbrin::cli {

namespace {

constexpr const char* ProgramHelp = R"(Usage: kelbrin-cli COMMAND [OPTIONS] NAME...

Works on MP3 files byte by byte, as the Kelbrin window does, on whole folders
and folder trees. Every command takes files, or folders (their files in the
window's list order).

Commands:
  convert       wrap each .mp3 file into a .wav file of the same name
  to-mp3        strip the header of each .wav file into an .mp3 file
  tag           write ID3 version 1 tags (Artist and Album from the folders)
  m3u           write the folder's playlist and the one in the folder above
  remove-mark   take a trailing ! (or !!s) off file names
  length        print the playing length of each file
  cut           cut a file in two at a time position
  join          join two files into one

Options for every command:
  -r, --recursive   work on every folder below the folders given, folder by folder
  -n, --dry-run     say what would be written, replaced or renamed; change nothing
  -q, --quiet       print nothing but usage errors (and the lengths of length)
  -h, --help        show help (kelbrin-cli COMMAND --help for one command)
  -V, --version     show the version

Status lines go to standard error, in the words of the window's status log,
followed by a summary line. Exit status: 0 when every file was done, 1 when
some file was refused or failed, 2 for a usage error, 130 when Ctrl+C stopped
the work (what was being written is not left behind).
)";

constexpr const char* ConvertHelp = R"(Usage: kelbrin-cli convert [-r] [-n] [-q] FILE|FOLDER...

Wraps each .mp3 file in a 72-byte WAVE header, for programs that only accept
.wav files: song.mp3 gives song.wav beside it. An existing .wav of that name
is replaced, unless it is read-only. In a folder, its .mp3 files are taken.
)";

constexpr const char* ToMp3Help = R"(Usage: kelbrin-cli to-mp3 [-r] [-n] [-q] FILE|FOLDER...

Writes the MP3 stream of each .wav file made by convert (or any wave file
holding an MP3 stream) into an .mp3 file of the same name.
In a folder, its .wav files are taken.
)";

constexpr const char* TagHelp = R"(Usage: kelbrin-cli tag [OPTIONS] FILE|FOLDER...

Writes an ID3 version 1 tag into each .mp3 and .wav file: the title from the
file name without its first three characters ("01 Intro.mp3" gets "Intro"),
and the fields below. Artist and Album default, for each folder, to the names
of the folder above and of the folder itself, as the window fills them when
that folder is opened.

  --artist TEXT    the Artist field (30 characters)
  --album TEXT     the Album field (30 characters)
  --year TEXT      the Year field (4 characters)
  --comment TEXT   the Comment field (30 characters)
  --previous       keep what an existing tag holds where a field is empty
  --keep-title     with --previous: keep the existing title too (the window
                   checks NoName when Previous is checked)
  -r, -n, -q       as for every command
)";

constexpr const char* M3uHelp = R"(Usage: kelbrin-cli m3u [--artist TEXT] [-r] [-n] [-q] FILE|FOLDER...

Writes both playlists of each folder, its .mp3 and .wav files in list order:
"Album.m3u" in the folder "Album", and "Artist - Album.m3u" in the folder
above, whose lines lead into "Album". Given files, the playlists of their
folder list those files. Existing playlists of those names are replaced.

  --artist TEXT    the Artist field; by default the name of the folder above
  -r, -n, -q       as for every command
)";

constexpr const char* RemoveMarkHelp = R"(Usage: kelbrin-cli remove-mark [--mark '!' | --mark '!!s'] [-r] [-n] [-q] FILE|FOLDER...

Renames each file whose base name ends in the mark: "song!.mp3" becomes
"song.mp3" (one mark each time). A file is never renamed onto an existing
name. The mark is '!' unless given.
)";

constexpr const char* LengthHelp = R"(Usage: kelbrin-cli length [-q] FILE...

Prints the playing length of each MP3 file (plain or made by convert) as the
editor shows it, minutes, seconds and milliseconds, followed by the name:
"3:25,016  song.mp3". It is what a player plays, the encoder's silence at the
start and the end left out where the file states it. A file that the editor
refuses gets its reason on standard error.
)";

constexpr const char* CutHelp = R"(Usage: kelbrin-cli cut FILE POSITION [--output NAME] [-n] [-q]

Cuts FILE at POSITION into two wrapped files, NAME1.wav and NAME2.wav (NAME is
"NewFileName" unless given). POSITION is minutes, seconds and milliseconds as
the editor takes them ("0:40,000", "1:05,000"), or m:ss ("1:05"), or m:ss.mmm
("1:05.250"). A constant 128 kbit/s, 44.1 kHz stereo stream is cut at that
very byte; any other stream at the frame boundary nearest the position. The
outputs go beside FILE unless NAME has a folder. An output is never one of the
files read, and nothing is left of a failed cut.
)";

constexpr const char* JoinHelp = R"(Usage: kelbrin-cli join FILE1 FILE2 [--adjust] [--output NAME] [-n] [-q]

Writes FILE1 followed by FILE2 as one wrapped file, NAME.wav ("FILE1 + FILE2"
by base names unless given), beside FILE1 unless NAME has a folder.

  --adjust         let FILE2 overlap the last 190 bytes of FILE1 (two
                   constant 128 kbit/s, 44.1 kHz stereo streams only)

Other streams are joined frame by frame, and must share MPEG version,
sampling rate and channel count.
)";

}  // namespace

std::string helpText(Command command)
{
    switch (command) {
    case Command::None: return ProgramHelp;
    case Command::Convert: return ConvertHelp;
    case Command::ToMp3: return ToMp3Help;
    case Command::Tag: return TagHelp;
    case Command::M3u: return M3uHelp;
    case Command::RemoveMark: return RemoveMarkHelp;
    case Command::Length: return LengthHelp;
    case Command::Cut: return CutHelp;
    case Command::Join: return JoinHelp;
    }
    return ProgramHelp;
}

std::string versionText() { return std::string("kelbrin-cli ") + KELBRIN_VERSION + "\n"; }

std::string helpHint(Command command)
{
    if (command == Command::None)
        return "Try 'kelbrin-cli --help'.\n";
    return "Try 'kelbrin-cli " + commandName(command) + " --help'.\n";
}

}  // namespace kelbrin::cli
