// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Many small files through a process of `kelbrin-cli` given their folder,
// against one `cp -t` of the same files, with and without `sync -d` of the copies.
#include "bench.h"

#include <cstdio>
#include <fstream>
#include <utility>
#include <stdexcept>

#include <unistd.h>

namespace bench {

namespace {

// Each section writes its input files under the work folder, times whole processes over them in
// shared rounds, turns the medians into table rows and deletes its folders again. Cases are passed
// to measureRounds in a fixed order, and the rows pick their medians by that index, so both must
// change together. Resets put the folders back between runs, untimed. The limits below decide
// whether a row holds; the target texts, such as "<= 1.3x", are written out separately in the rows
// and must be kept equal.
constexpr double CopyTarget = 1.3;
// Seconds per file: with 2,000 files the whole process, start included, has 0.06 s.
constexpr double PerFileTarget = 30e-6;
constexpr int TagFileCount = 2000;
constexpr std::int64_t TagFileSize = 256 << 10;
constexpr int TagRuns = 5;
// Files as taggers leave them: an ID3v2.3 tag of a few KiB with its padding,
// or one that carries a 100 KB cover picture.
constexpr std::size_t SmallPicture = 2 << 10;
constexpr std::size_t LargePicture = 100'000;
constexpr std::size_t TagPadding = 2 << 10;
constexpr double Id3v2Target = 2.0;

// The pattern must take exactly one int. Numbering starts at 1, so "track %05d.mp3" gives "track
// 00001.mp3" first, and lists made with the same count pair up by index.
std::vector<std::string> numberedNames(const char* pattern, int count)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, pattern, i);
        names.emplace_back(name);
    }
    return names;
}

// Puts in a single comma, for counts below a million: 20000 becomes "20,000", the %03d keeping the
// zeros of the remainder.
std::string countName(int count)
{
    char text[32];
    if (count >= 1000)
        std::snprintf(text, sizeof text, "%d,%03d", count / 1000, count % 1000);
    else
        std::snprintf(text, sizeof text, "%d", count);
    return text;
}

std::vector<std::filesystem::path> pathsIn(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    std::vector<std::filesystem::path> paths;
    for (const auto& name : names)
        paths.push_back(folder / name);
    return paths;
}

// A name that does not exist is passed over without an error, so this can serve as a reset before
// the first run, when there are no outputs yet.
void removeAll(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    for (const auto& name : names)
        std::filesystem::remove(folder / name);
}

// The one-process ID3v1 writer of the peers, where Debian's Python has mutagen.
bool mutagenPresent()
{
    try {
        // A failed import ends Python with a non-zero status, which runProgram reports by
        // throwing; the answer is then no, and Set Tag is timed without a peer.
        runProgram({"/usr/bin/python3", "-c", "import mutagen.id3._id3v1"});
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Writes the value as four digits of `bits` bits each, highest first. 300 becomes 00 00 01 2C with
// 8 bits and 00 00 02 2C with 7, the form ID3v2 uses for the size of a tag. With 7 bits only
// values below 2^28 fit.
void appendBigEndian(std::string& bytes, std::size_t value, unsigned bits)
{
    for (int i = 3; i >= 0; --i)
        bytes.push_back(static_cast<char>((value >> (bits * static_cast<unsigned>(i))) & ((1U << bits) - 1)));
}

// The id must have four characters. The size counts the data without the ten-byte frame header,
// and in ID3v2.3 it is a plain 32-bit number, unlike the size of the tag. The two zero bytes are
// the frame's flags.
std::string frame(const std::string& id, const std::string& data)
{
    std::string bytes = id;
    appendBigEndian(bytes, data.size(), 8);
    return bytes + std::string(2, '\0') + data;
}

// An ID3v2.3 tag with title, artist, album and a picture, then the stream.
void writeId3v2File(const std::filesystem::path& path, std::size_t pictureSize, std::int64_t streamSize)
{
    // The encoding byte 0 that starts each text. It is built by count because the literal "\0"
    // would convert to an empty string.
    const std::string latin1(1, '\0');
    std::string picture(pictureSize, '\0');
    // The term i / 97 shifts the pattern as it goes, so that the 256-byte cycle of i * 31 does not
    // simply repeat.
    for (std::size_t i = 0; i < pictureSize; ++i)
        picture[i] = static_cast<char>(i * 31 + i / 97);
    // The picture frame holds its encoding, the zero-ended MIME type, picture type 3 for the front
    // cover, an empty zero-ended description, then the picture bytes.
    std::string frames = frame("TIT2", latin1 + "Old Title") + frame("TPE1", latin1 + "Old Artist")
                       + frame("TALB", latin1 + "Old Album")
                       + frame("APIC", latin1 + "image/jpeg" + std::string(1, '\0') + "\x03" + std::string(1, '\0') + picture);
    // Padding goes in before the size is taken, since the tag's size covers it.
    frames.append(TagPadding, '\0');
    std::string tag = "ID3";
    // Version 3, revision 0, no flags. The braced list keeps the zeros at which a plain literal
    // would end.
    tag += std::string{'\x03', '\0', '\0'};
    // For the small picture the frames take 2,133 bytes and the padding 2,048: 4,181 in all,
    // written as 00 00 20 55. The tag's own ten-byte header is not counted.
    appendBigEndian(tag, frames.size(), 7);
    // writeStandardStream writes only to a path, so the stream passes through a temporary file,
    // which must be gone before a command is given the folder.
    const auto stream = path.parent_path() / ".stream";
    writeStandardStream(stream, streamSize);
    std::ofstream out(path, std::ios::binary);
    out << tag << frames << std::ifstream(stream, std::ios::binary).rdbuf();
    std::filesystem::remove(stream);
}

}  // namespace

// Convert and to Mp3 of `count` files of `size` bytes.
std::vector<Row> copyBatchRows(const std::filesystem::path& work, int count, std::int64_t size, int runs, bool warm,
                               bool toMp3Too)
{
    // The album folder holds the inputs and also receives Convert's .wav files; the copies folder
    // belongs to cp alone.
    const auto mp3Folder = work / "album";
    const auto wavFolder = work / "wrapped";
    const auto copyFolder = work / "copies";
    for (const auto& folder : {mp3Folder, wavFolder, copyFolder})
        std::filesystem::create_directories(folder);
    const auto mp3Names = numberedNames("track %05d.mp3", count);
    const auto wavNames = numberedNames("track %05d.wav", count);
    for (const auto& name : mp3Names)
        writeStandardStream(mp3Folder / name, size);

    const auto copies = pathsIn(copyFolder, mp3Names);
    // All names go onto one command line, so their number and the length of the work path together
    // must stay within the system's limit for arguments.
    const auto cpOf = [&](const std::filesystem::path& from, const std::vector<std::string>& names) {
        std::vector<std::string> arguments{"cp", "-t", copyFolder.string(), "--"};
        for (const auto& name : names)
            arguments.push_back((from / name).string());
        return arguments;
    };
    // This is the baseline of both commands: "to Mp3" too is compared with copying the .mp3
    // inputs, not the .wav files.
    const auto cpMp3 = cpOf(mp3Folder, mp3Names);
    const auto cp = [&] { runProgram(cpMp3); };
    const auto cpAndFlush = [&] {
        cp();
        flushProcess(copies, copyFolder);
    };

    std::vector<Row> rows;
    const std::string what = countName(count) + " x " + std::to_string(size >> 10) + " KiB";
    const auto measure = [&](const std::string& name, const std::function<void()>& command,
                             const std::function<void()>& reset) {
        // Medians come back in the order of the cases: 0 the command, 1 cp with the flush, 2 cp
        // alone.
        const std::vector<Seconds> medians = measureRounds(runs, {command, cpAndFlush, cp}, reset, warm);
        // Only the flushed copy decides: 0.50 s against 0.40 s is 1.25 and holds, 0.56 s is 1.4
        // and does not.
        rows.push_back({name + " " + what, medians[0], "cp+sync", medians[1], "<= 1.3x",
                        medians[0] / medians[1] <= CopyTarget, {}});
        rows.push_back({"(same)", medians[0], "cp", medians[2], "", true, "cp flushes nothing: for comparison"});
    };

    // Both sides write new files: replacing last run's outputs would time the
    // file system's flush of the old ones, differently for a rename and a truncate.
    measure("Convert", [&] { runKelbrin({"convert", mp3Folder.string()}); }, [&] {
        // The reset comes before every run of any case, so it clears the outputs of both sides.
        removeAll(copyFolder, mp3Names);
        removeAll(mp3Folder, wavNames);
    });
    if (toMp3Too) {
        // The resets above delete Convert's outputs, so the .wav inputs have to be made once more,
        // untimed.
        runKelbrin({"convert", mp3Folder.string()});
        // In a folder of their own, the .mp3 files written from them can be deleted by the reset
        // without touching the inputs that cp still reads.
        for (const auto& name : wavNames)
            std::filesystem::rename(mp3Folder / name, wavFolder / name);
        measure("to Mp3", [&] { runKelbrin({"to-mp3", wavFolder.string()}); }, [&] {
            removeAll(copyFolder, mp3Names);
            removeAll(wavFolder, mp3Names);
        });
    }
    // batchRows calls this twice with the same work folder; the second batch must start from empty
    // folders.
    for (const auto& folder : {mp3Folder, wavFolder, copyFolder})
        std::filesystem::remove_all(folder);
    return rows;
}

// Set Tag, Remove ! and Create .m3u: what each costs a file, start-up included.
std::vector<Row> perFileRows(const std::filesystem::path& work)
{
    const auto folder = work / "Artist" / "Album";
    const auto marked = work / "marked";
    for (const auto& each : {folder, marked})
        std::filesystem::create_directories(each);
    const auto mp3Names = numberedNames("%04d track.mp3", TagFileCount);
    const auto markedNames = numberedNames("%04d track!.mp3", TagFileCount);
    for (std::size_t i = 0; i < mp3Names.size(); ++i) {
        writeStandardStream(folder / mp3Names[i], TagFileSize);
        // Hard links give the marked folder its files without writing another 500 MiB.
        std::filesystem::create_hard_link(folder / mp3Names[i], marked / markedNames[i]);
    }

    std::vector<Row> rows;
    const auto perFileRow = [&](const std::string& name, Seconds took, const std::string& peer, Seconds peerTook) {
        // The time is that of one process over all files: 0.05 s gives 25 us a file, which holds.
        const double perFile = took / TagFileCount;
        char note[96];
        std::snprintf(note, sizeof note, "%.1f us/file", perFile * 1e6);
        // Copied out first, because the buffer is used again for the peer's figure.
        std::string text = note;
        if (!peer.empty()) {
            std::snprintf(note, sizeof note, "; peer %.1f us/file", peerTook / TagFileCount * 1e6);
            text += note;
        }
        rows.push_back({name + " " + countName(TagFileCount) + " files", took, peer, peerTook, "<= 30 us/file",
                        perFile <= PerFileTarget, text});
    };

    const auto tagOf = [](const std::filesystem::path& album) {
        // The path is captured by value, as the returned function outlives the parameter.
        return [album] { runKelbrin({"tag", "--artist", "Artist", "--album", "Album", "--year", "2024", album.string()}); };
    };
    const auto tag = tagOf(folder);
    if (mutagenPresent()) {
        std::vector<std::string> mutagen{"/usr/bin/python3", KELBRIN_BENCH_SOURCE "/peers/id3v1_mutagen.py", "--flush",
                                         "Artist", "Album", "2024"};
        for (const auto& name : mp3Names)
            mutagen.push_back((folder / name).string());
        // There is no reset: the untimed round tags the files first, so the timed runs meet files
        // already tagged.
        const auto medians = measureRounds(TagRuns, {tag, [&] { runProgram(mutagen); }});
        perFileRow("Set Tag", medians[0], "mutagen", medians[1]);
    } else {
        perFileRow("Set Tag", measureRounds(TagRuns, {tag})[0], "", 0);
    }

    // The same over files with ID3v2 tags, which are kept in step in place,
    // against the ID3v1-only files in the same rounds.
    const auto small = work / "Artist" / "Tagged";
    const auto covered = work / "Artist" / "Covered";
    for (const auto& [album, pictureSize] : {std::pair{small, SmallPicture}, std::pair{covered, LargePicture}}) {
        std::filesystem::create_directories(album);
        // The same names and stream size as the ID3v1-only files, so that the tag in front is what
        // differs.
        for (const auto& name : mp3Names)
            writeId3v2File(album / name, pictureSize, TagFileSize);
    }
    // The ID3v1-only case is timed again here, as index 0, to be the divisor for the other two.
    const auto medians = measureRounds(TagRuns, {tag, tagOf(small), tagOf(covered)});
    const auto id3v2Row = [&](const std::string& name, Seconds took) {
        char note[96];
        std::snprintf(note, sizeof note, "%.1f us/file against %.1f, in place", took / TagFileCount * 1e6,
                      medians[0] / TagFileCount * 1e6);
        rows.push_back({name, took, "ID3v1", medians[0], "<= 2x", took / medians[0] <= Id3v2Target, note});
    };
    id3v2Row("Set Tag, ID3v2 of 4 KiB", medians[1]);
    id3v2Row("Set Tag, 100 KB picture", medians[2]);

    // Renames "0001 track.mp3" back to "0001 track!.mp3", without which every run after the first
    // would find no marks to remove. Before the first run nothing has been renamed, and the check
    // keeps rename from throwing on a missing file.
    const auto putMarksBack = [&] {
        for (std::size_t i = 0; i < mp3Names.size(); ++i)
            if (std::filesystem::exists(marked / mp3Names[i]))
                std::filesystem::rename(marked / mp3Names[i], marked / markedNames[i]);
    };
    perFileRow("Remove !", measureRounds(TagRuns, {[&] { runKelbrin({"remove-mark", marked.string()}); }},
                                         putMarksBack)[0], "", 0);
    perFileRow("Create .m3u", measureRounds(TagRuns, {[&] { runKelbrin({"m3u", folder.string()}); }})[0], "", 0);

    // Takes the Album, Tagged and Covered folders together.
    std::filesystem::remove_all(work / "Artist");
    std::filesystem::remove_all(marked);
    return rows;
}

std::vector<Row> batchRows(const std::filesystem::path& work)
{
    // About 500 MiB in 2,000 files, with an untimed round first and "to Mp3" included; the second
    // batch has ten times the files at a sixteenth of the size, and times Convert only.
    std::vector<Row> rows = copyBatchRows(work, 2000, 256 << 10, 5, true, true);
    // Each of these runs flushes 20,000 files; the inputs are in the page cache
    // from their writing and the code from the rows before.
    for (Row& row : copyBatchRows(work, 20000, 16 << 10, 3, false, false))
        rows.push_back(std::move(row));
    return rows;
}

}  // namespace bench
