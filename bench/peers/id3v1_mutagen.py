#!/usr/bin/python3
# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes an ID3 version 1 tag into each file given, with mutagen's own ID3v1
code, in one process: the same work as `kelbrin-cli tag`, which mutagen's
public API cannot do alone (it always writes an ID3v2 tag too).

    id3v1_mutagen.py [--flush] ARTIST ALBUM YEAR FILE...

The title is the file name without its first three characters and its
extension, as Kelbrin takes it. --flush flushes each file to the disk.
"""
import os
import sys

from mutagen.id3 import ID3, TALB, TDRC, TIT2, TPE1
from mutagen.id3._id3v1 import MakeID3v1, find_id3v1


def main(arguments):
    flush = arguments[:1] == ["--flush"]
    if flush:
        arguments = arguments[1:]
    artist, album, year, files = arguments[0], arguments[1], arguments[2], arguments[3:]
    for path in files:
        frames = ID3()
        frames.add(TIT2(encoding=3, text=os.path.splitext(os.path.basename(path))[0][3:]))
        frames.add(TPE1(encoding=3, text=artist))
        frames.add(TALB(encoding=3, text=album))
        frames.add(TDRC(encoding=3, text=year))
        with open(path, "r+b") as handle:
            _, offset = find_id3v1(handle)
            handle.seek(offset, 2)
            handle.write(MakeID3v1(frames))
            handle.truncate()
            if flush:
                handle.flush()
                os.fdatasync(handle.fileno())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
