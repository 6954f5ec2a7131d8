# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Completion of kelbrin-cli's commands, options and names for fish.
set -l commands convert to-mp3 tag m3u remove-mark length show cut join

complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -s h -l help -d 'Show help'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'Show the version'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a convert -d 'Wrap each .mp3 file into a .wav file'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a to-mp3 -d 'Strip the header of each .wav file'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a tag -d 'Write ID3 tags'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a m3u -d "Write the folder's playlists"
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a remove-mark -d 'Take a trailing ! off file names'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a length -d 'Print the playing length of each file'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a show -d 'Print what the ID3 tags of each file hold'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a cut -d 'Cut a file in two at a time position'
complete -c kelbrin-cli -f -n "not __fish_seen_subcommand_from $commands" -a join -d 'Join two files into one'

set -l batch convert to-mp3 tag m3u remove-mark
complete -c kelbrin-cli -n "__fish_seen_subcommand_from $batch length show" -s r -l recursive -d 'Work on every folder below'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from $batch cut join" -s n -l dry-run -d 'Say what would be done; change nothing'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from $batch cut join" -s v -l verbose -d 'Name each file changed'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from $commands" -s q -l quiet -d 'Print nothing but usage errors'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from $commands" -s h -l help -d 'Show help for the command'
complete -c kelbrin-cli -x -n "__fish_seen_subcommand_from tag m3u" -l artist -d 'The Artist field'
complete -c kelbrin-cli -x -n "__fish_seen_subcommand_from tag" -l album -d 'The Album field'
complete -c kelbrin-cli -x -n "__fish_seen_subcommand_from tag" -l year -d 'The year: four digits, or empty to clear it'
complete -c kelbrin-cli -x -n "__fish_seen_subcommand_from tag" -l comment -d 'The comment, or empty to clear it'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from tag" -l keep-title -d 'Keep the existing title'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from tag" -l clear-others -d 'Write every field as the window does'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from tag" -l previous -d 'Accepted; fields not given are kept anyway'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from tag" -l add-id3v2 -d 'Give a file without an ID3v2 tag a new one'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from show" -l json -d 'Print the tags as JSON'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from length" -l json -d 'Print the lengths as JSON'
complete -c kelbrin-cli -x -n "__fish_seen_subcommand_from remove-mark" -l mark -a "'!' '!!s'" -d 'The mark to remove'
complete -c kelbrin-cli -r -n "__fish_seen_subcommand_from cut join" -l output -d 'The name of the output'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from join" -l adjust -d 'Byte join: the second file overlaps the end of the first'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from cut join" -l gapless -d 'Parts that play back exactly as the whole (the default)'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from cut join" -l bytes -d 'Byte cut or join into wrapped .wav files'
complete -c kelbrin-cli -n "__fish_seen_subcommand_from cut join" -l mp3 -d 'With --bytes: plain .mp3 outputs instead of wave files'
