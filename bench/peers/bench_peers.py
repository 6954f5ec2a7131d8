#!/usr/bin/python3
# SPDX-FileCopyrightText: Kelbrin developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""`make bench-peers`: Kelbrin's command line against programs that do the
same work, each as a whole process, as a user runs them:

    Wrap   kelbrin-cli convert     ffmpeg -c:a copy -f wav
    Cut    kelbrin-cli cut         mp3splt (frame mode)
    Join   kelbrin-cli join        mp3wrap
    Tag    kelbrin-cli tag         mutagen's ID3v1 code, one process for all files

A peer that is not installed is skipped. Kelbrin flushes what it writes to
the disk before it ends; the peers do not, so each peer is timed alone and
followed by `sync -d` of what it wrote.

    bench_peers.py KELBRIN_CLI
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

STREAM_SIZE = 256 << 20
TAG_FILES = 2000
TAG_FILE_SIZE = 256 << 10
RUNS = 5
HERE = os.path.dirname(os.path.abspath(__file__))

# A standard stream: MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, joint stereo.
# Each frame's side information is zero (a silent frame every decoder
# accepts); the rest of each frame is random, so that no file system can
# compress or share it.
FRAME_HEADER = bytes([0xFF, 0xFB, 0x90, 0x44])
PADDED_FRAME_HEADER = bytes([0xFF, 0xFB, 0x92, 0x44])
SIDE_INFO_SIZE = 32
SAMPLES_TIMES_BITRATE = 144 * 128000
SAMPLE_RATE = 44100
BYTES_PER_MILLISECOND = 16


def frame_start(frame):
    return (SAMPLES_TIMES_BITRATE * frame) // SAMPLE_RATE


def write_stream(path, size):
    noise = os.urandom(size)
    out = bytearray()
    frame = 0
    while True:
        length = (SAMPLES_TIMES_BITRATE * (frame + 1)) // SAMPLE_RATE - (SAMPLES_TIMES_BITRATE * frame) // SAMPLE_RATE
        start = len(out)
        if start + length > size:
            break
        header = PADDED_FRAME_HEADER if length > SAMPLES_TIMES_BITRATE // SAMPLE_RATE else FRAME_HEADER
        out += header
        out += bytes(SIDE_INFO_SIZE)
        out += noise[start + len(header) + SIDE_INFO_SIZE:start + length]
        frame += 1
    with open(path, "wb") as handle:
        handle.write(out)


def run(arguments):
    subprocess.run(arguments, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def timed(command, reset):
    reset()
    os.sync()
    start = time.monotonic()
    command()
    return time.monotonic() - start


def measure(cases, reset):
    """Medians of each case, run in turn; one untimed round first."""
    times = [[] for _ in cases]
    for round_number in range(RUNS + 1):
        for index, case in enumerate(cases):
            took = timed(case, reset)
            if round_number > 0:
                times[index].append(took)
    return [statistics.median(samples) for samples in times]


def installed(program):
    return shutil.which(program) is not None


def mutagen_present():
    return subprocess.run(["/usr/bin/python3", "-c", "import mutagen.id3._id3v1"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def middle_of(size):
    milliseconds = size // 2 // BYTES_PER_MILLISECOND
    return milliseconds // 60000, milliseconds // 1000 % 60, milliseconds % 1000


def main(arguments):
    if len(arguments) != 1:
        print(__doc__)
        return 2
    kelbrin = os.path.abspath(arguments[0])
    work = tempfile.mkdtemp(prefix="kelbrin-peers-")
    rows = []

    def row(name, ours, peer_name, peer, peer_synced):
        rows.append((name, ours, peer_name, peer, peer_synced))

    def clear(folder, keep):
        def reset():
            for name in os.listdir(folder):
                if name not in keep:
                    path = os.path.join(folder, name)
                    shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        return reset

    def then_sync(command, outputs):
        def both():
            command()
            run(["sync", "-d", "--"] + [path for path in outputs() if os.path.exists(path)])
        return both

    try:
        stream = os.path.join(work, "stream.mp3")
        first = os.path.join(work, "first.mp3")
        second = os.path.join(work, "second.mp3")
        write_stream(stream, STREAM_SIZE)
        with open(stream, "rb") as whole:
            data = whole.read()
        # The halves split between frames, as a user's two files would.
        # Kelbrin takes a file whose first frame is unpadded, as an encoder starts one.
        frame = len(data) * SAMPLE_RATE // SAMPLES_TIMES_BITRATE // 2
        half = frame_start(frame)
        while data[half:half + len(FRAME_HEADER)] != FRAME_HEADER:
            frame += 1
            half = frame_start(frame)
        with open(first, "wb") as handle:
            handle.write(data[:half])
        with open(second, "wb") as handle:
            handle.write(data[half:])
        del data
        keep = {"stream.mp3", "first.mp3", "second.mp3", "tags"}
        reset = clear(work, keep)
        made = lambda: [os.path.join(work, name) for name in os.listdir(work) if name not in keep] + [work]

        def kelbrin_run(*words):
            return lambda: run([kelbrin] + list(words) + ["-q"])

        if installed("ffmpeg"):
            ffmpeg = lambda: run(["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", stream, "-c:a", "copy", "-f", "wav",
                                  os.path.join(work, "ffmpeg.wav")])
            medians = measure([kelbrin_run("convert", stream), ffmpeg, then_sync(ffmpeg, made)], reset)
            row("Wrap 256 MiB", medians[0], "ffmpeg -c:a copy -f wav", medians[1], medians[2])
        else:
            print("ffmpeg is not installed: no Wrap row")

        minutes, seconds, milliseconds = middle_of(STREAM_SIZE)
        if installed("mp3splt"):
            split = lambda: run(["mp3splt", "-Q", "-f", "-d", os.path.join(work, "split"), stream, "0.0",
                                 "%d.%02d.%02d" % (minutes, seconds, milliseconds // 10), "EOF"])
            cut = kelbrin_run("cut", "--bytes", stream, "%d:%02d,%03d" % (minutes, seconds, milliseconds),
                              "--output", "part")
            medians = measure([cut, split, then_sync(split, lambda: made() + [
                os.path.join(work, "split", name) for name in os.listdir(os.path.join(work, "split"))]
                + [os.path.join(work, "split")])], reset)
            row("Cut 256 MiB at the middle", medians[0], "mp3splt -f", medians[1], medians[2])
        else:
            print("mp3splt is not installed: no Cut row")

        if installed("mp3wrap"):
            wrap = lambda: run(["mp3wrap", os.path.join(work, "joined.mp3"), first, second])
            join = kelbrin_run("join", "--bytes", first, second, "--output", "joined")
            medians = measure([join, wrap, then_sync(wrap, made)], reset)
            row("Join 2 x 128 MiB", medians[0], "mp3wrap", medians[1], medians[2])
        else:
            print("mp3wrap is not installed: no Join row")

        if mutagen_present():
            tags = os.path.join(work, "tags", "Artist", "Album")
            os.makedirs(tags)
            for number in range(1, TAG_FILES + 1):
                with open(os.path.join(tags, "%04d track.mp3" % number), "wb") as handle:
                    handle.write(os.urandom(TAG_FILE_SIZE))
            names = sorted(os.path.join(tags, name) for name in os.listdir(tags))
            tag = kelbrin_run("tag", "--artist", "Artist", "--album", "Album", "--year", "2024", tags)
            plain = lambda: run(["/usr/bin/python3", os.path.join(HERE, "id3v1_mutagen.py"), "Artist", "Album",
                                 "2024"] + names)
            flushed = lambda: run(["/usr/bin/python3", os.path.join(HERE, "id3v1_mutagen.py"), "--flush", "Artist",
                                   "Album", "2024"] + names)
            medians = measure([tag, plain, flushed], lambda: None)
            row("Tag 2,000 files", medians[0], "mutagen (ID3v1, one process)", medians[1], medians[2])
        else:
            print("python3-mutagen is not installed: no Tag row")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print("Whole processes, medians of %d runs after one untimed round; each run after a sync." % RUNS)
    print("Kelbrin flushes its outputs to the disk; a peer does not, so it is shown alone and with a flush")
    print("of what it wrote (for Tag: with each file flushed by the script itself).\n")
    print("| %-26s | %10s | %-30s | %10s | %10s | %-24s |" % ("Work", "Kelbrin", "Peer", "Peer", "+ flush",
                                                             "Peer time / Kelbrin time"))
    print("|%s|%s|%s|%s|%s|%s|" % ("-" * 28, "-" * 12, "-" * 32, "-" * 12, "-" * 12, "-" * 26))
    for name, ours, peer_name, peer, synced in rows:
        print("| %-26s | %7.1f ms | %-30s | %7.1f ms | %7.1f ms | %5.1f (%5.1f flushed)      |" % (
            name, ours * 1e3, peer_name, peer * 1e3, synced * 1e3, peer / ours, synced / ours))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
