#!/bin/bash
# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
# kelbrin-cli.exe under wine, as `make windows-tests` runs it: names beyond
# ASCII, a path written with backslashes, exit codes, a dry run.
# Usage: windows_check.sh WINE KELBRIN-CLI.EXE
set -u
wine=$1
exe=$2
export LANG=C.UTF-8 WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check WHAT COMMAND...: the command must succeed
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
cli() { "$wine" "$exe" "$@"; }
# A standard stream of 2 s: the frame start, then silence.
stream() { printf '\xff\xfb\x90\x44\x00\x00'; head -c 31994 /dev/zero; }
# The folder as a Windows program names it: drive Z: and backslashes.
windows() { printf 'Z:%s' "${1//\//\\}"; }
tree() { (cd "$work" && find . -type f -exec sha256sum {} + | sort -k2); }

album="$work/Music/Bänd/Lïve"
mkdir -p "$album"
stream > "$album/01 Été.mp3"
stream > "$album/02 日本!.mp3"
music=$(windows "$work/Music")

before=$(tree)
cli tag -n -r "$music" > /dev/null 2>&1
check "a dry run changes nothing" test "$before" = "$(tree)"

cli tag -q -r "$music"
check "tag -r exits with 0" test $? = 0
# Title "Été" and artist "Bänd" in ISO-8859-1, padded with blanks.
check "tag title and artist in ISO-8859-1" \
    test "$(tail -c 128 "$album/01 Été.mp3" | head -c 37 | od -An -tx1 | tr -d ' \n')" \
    = "544147c974e9$(printf '20%.0s' $(seq 27))42e46e64"

cli m3u -q -r "$music"
check "m3u -r exits with 0" test $? = 0
check "both playlists written" test -f "$album/Lïve.m3u" -a -f "$work/Music/Bänd/Bänd - Lïve.m3u"
check "playlist lines in list order, CR LF" \
    test "$(head -c 13 "$work/Music/Bänd/Bänd - Lïve.m3u" | od -An -c | tr -s ' ')" = " L 357 v e \\ 0 1 311 t 351 . m"

cli convert -q "$(windows "$album")\\01 Été.mp3"
# The header, the stream and the tag written above.
check "convert a file named with backslashes" test "$(stat -c %s "$album/01 Été.wav")" = $((72 + 32000 + 128))

cli remove-mark -q -r "$music"
check "remove-mark on a name beyond Latin-1" test -f "$album/02 日本.mp3"

check "length" test "$(cli length "$(windows "$album")\\01 Été.mp3" 2>/dev/null | tr -d '\r' | cut -d' ' -f1)" = "0:02,000"

cli frob > /dev/null 2>&1
check "a usage error exits with 2" test $? = 2
chmod a-w "$album/01 Été.mp3"
cli tag -q "$(windows "$album")"
check "a read-only file exits with 1" test $? = 1

echo "$failures failed"
test "$failures" = 0
