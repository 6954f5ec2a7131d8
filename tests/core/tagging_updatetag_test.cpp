// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/riff/waveheader.h"
#include "commands/tag/updatetag.h"
#include "testsupport.h"
#include "windowslimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#ifdef KELBRIN_HAVE_TAGLIB
#include <id3v1tag.h>
#include <mpegfile.h>
#endif

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// The fields of a record as the test expects them, in Latin-1 bytes.
struct Fields {
    // A field that a test leaves out stays empty and is then expected as spaces over its full
    // width.
    std::string title{}, artist{}, album{}, year{}, comment{};
    // 255 is the genre byte expected in each record Set Tag writes, also where the old tag had
    // another one.
    unsigned char genre = 255;
};

// Gives exactly `size` bytes, filled up with spaces rather than zero bytes: "20015" at size 4
// becomes "2001", and "x" at size 30 becomes "x" and 29 spaces.
std::string padded(const std::string& text, std::size_t size)
{
    std::string field = text.substr(0, size);
    field.resize(size, ' ');
    return field;
}

// Spelled out field by field, apart from the writer's own layout; held as
// text so that a failure shows readable bytes.
std::string recordOf(const Fields& f)
{
    // The parts add up to 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes, the length that lastRecord
    // cuts off a file.
    return "TAG" + padded(f.title, 30) + padded(f.artist, 30) + padded(f.album, 30) + padded(f.year, 4)
         + padded(f.comment, 30) + static_cast<char>(f.genre);
}

// Returns the last 128 bytes whether or not they begin with "TAG"; comparing them with recordOf
// checks that as well.
std::string lastRecord(const Bytes& file)
{
    // Without this check a shorter file would be read from before its first byte. The empty string
    // equals no 128-byte record, so the comparison fails cleanly.
    if (file.size() < 128)
        return {};
    return std::string(reinterpret_cast<const char*>(file.data()) + file.size() - 128, 128);
}

// The bytes of an MP3 file: a frame header, then anything. Set Tag tags
// nothing else.
Bytes filler(std::size_t size, unsigned char seed = 1)
{
    const Bytes frameStart = standardStream(4);
    Bytes bytes(size);
    // The bytes depend only on size and seed, so a test can call filler again with the same
    // arguments to get the expected content. The cast wraps at 256: with seed 1, index 20 gives 1
    // + 260 = 261, which is stored as 5.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = i < frameStart.size() ? frameStart[i] : std::byte(static_cast<unsigned char>(seed + i * 13));
    return bytes;
}

// With default inputs only the title, which comes from the file name, has any text in the record.
TagInputs noInputs() { return {}; }

// Writes `content` as `name`, tags it and returns the file's bytes afterwards.
Bytes tagged(const TempFolder& folder, const std::string& name, const Bytes& content, const TagInputs& inputs)
{
    folder.write(name, content);
    const FileOutcome outcome = UpdateTag(folder / name, inputs);
    // GoogleTest's ASSERT macros need a function returning void, so a failure is only recorded
    // here and the bytes are read all the same.
    EXPECT_TRUE(outcome.succeeded()) << outcome.statusLine;
    return folder.read(name);
}

}  // namespace

// --- the title from the file name -------------------------------------------

namespace {

struct TitleCase {
    // In UTF-8, except for the rows that hold stray or malformed bytes on purpose.
    std::string fileName;
    std::string title;  // Latin-1
};

// PrintToString quotes the name and escapes what cannot be printed, which keeps the rows with
// malformed bytes readable.
void PrintTo(const TitleCase& c, std::ostream* out) { *out << testing::PrintToString(c.fileName); }

}  // namespace

class TagTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(TagTitle, TitleFieldHoldsTheCutName)
{
    // Some rows use names that are not valid UTF-8, which not every file system accepts; only
    // those rows are skipped there.
    if (!nameCanBeMade(GetParam().fileName))
        GTEST_SKIP() << NoSuchName;
    TempFolder folder;
    const Bytes result = tagged(folder, GetParam().fileName, filler(200), noInputs());
    // Comparing the whole record also checks that the other text fields are blank and the genre is
    // 255.
    EXPECT_EQ(lastRecord(result), recordOf({.title = GetParam().title}));
}

// 26 letters and 4 digits fill a 30-byte field exactly, so one more character is the shortest text
// that has to be cut.
const std::string Thirty = "abcdefghijklmnopqrstuvwxyz0123";

INSTANTIATE_TEST_SUITE_P(Table, TagTitle, testing::Values(
    TitleCase{"01 Intro.mp3", "Intro"},
    TitleCase{"Intro.mp3", "ro"},
    TitleCase{"abc.mp3", ""},
    TitleCase{"ab.mp3", ""},
    TitleCase{".mp3", ""},
    TitleCase{"song", "g"},
    TitleCase{"01 Live.at.Home.mp3", "Live.at.Home"},
    // 33 characters fit whole; from 34 on the 30th becomes '#'.
    TitleCase{"01 " + Thirty + ".mp3", Thirty},
    TitleCase{"01 " + Thirty + "X.mp3", Thirty.substr(0, 29) + "#"},
    TitleCase{"01 " + Thirty + "XYZWVUT.mp3", Thirty.substr(0, 29) + "#"},
    // Characters are counted, not bytes, and stored one byte each.
    TitleCase{"01 Caf\u00e9.mp3", "Caf\xe9"},
    TitleCase{"\u00e91 x.mp3", "x"},
    TitleCase{"01 " + [] { std::string s; for (int i = 0; i < 30; ++i) s += "\u00e9"; return s; }() + ".mp3",
              std::string(30, '\xe9')},
    TitleCase{"01 \u03a9mega.mp3", "?mega"},
    TitleCase{"01 \u65e5\u672c.mp3", "??"},
    TitleCase{"01 \U0001F600!.mp3", "?!"},
    // A name that is not UTF-8 still gives one character per stray byte.
    TitleCase{"01 \xff" "ab.mp3", "?ab"},
    TitleCase{"01 ab\xc3.mp3", "ab?"},
    TitleCase{"01 \xc0\xaf" "x.mp3", "??x"},
    TitleCase{"01 \xed\xa0\x80" "x.mp3", "???x"},
    TitleCase{"01 \xf4\x90\x80\x80" "x.mp3", "????x"}));

// The front end lends its composition; here a stand-in that knows the few
// letters of the test, so that the core's part shows: composed titles are
// counted and mapped like typed text, names that are not UTF-8 keep their bytes.
TEST(TagTitle, NamesStoredDecomposedAreComposedFirst)
{
    // Each pair holds a letter followed by a combining mark, and the single character that
    // replaces both.
    const std::vector<std::pair<std::string, std::string>> compositions = {
        {"U\u0308", "\u00dc"}, {"i\u0308", "\u00ef"}, {"o\u0308", "\u00f6"}, {"e\u0301", "\u00e9"}};
    std::vector<std::string> asked;
    TagInputs inputs;
    // Each text handed over is noted in `asked`, so that the end of the test can tell whether the
    // core called this at all.
    inputs.compose = [&](const std::string& text) {
        asked.push_back(text);
        std::string result = text;
        // Searching from the start after each replacement ends, because no composed form contains
        // its decomposed one.
        for (const auto& [decomposed, composed] : compositions)
            for (std::size_t at; (at = result.find(decomposed)) != std::string::npos;)
                result.replace(at, decomposed.size(), composed);
        return result;
    };
    TempFolder folder;

    // The expected literal is split because a hex escape takes in every hex digit that follows:
    // "\xef" and "c" written together would be read as one escape.
    EXPECT_EQ(lastRecord(tagged(folder, "01 U\u0308ni\u0308co\u0308de\u0301.mp3", filler(200), inputs)),
              recordOf({.title = "\xdc" "n\xef" "c\xf6" "d\xe9"}));
    // Thirty composed letters fit, though their decomposed name is sixty characters long.
    std::string thirty;
    // The title has 30 letters and 30 combining marks. Were it counted before composing, it would
    // be cut to 29 characters and a '#'.
    for (int i = 0; i < 30; ++i)
        thirty += "e\u0301";
    EXPECT_EQ(lastRecord(tagged(folder, "01 " + thirty + ".mp3", filler(200), inputs)),
              recordOf({.title = std::string(30, '\xe9')}));

    // The skip leaves the test here, after the checks on valid names have run.
    if (!nameCanBeMade("01 \xff" "e\u0301.mp3"))
        GTEST_SKIP() << NoSuchName;
    // The runs above have filled the list; emptied, it shows only what the next call asks for.
    asked.clear();
    // The stray byte gives '?', the plain "e" stays, and the combining mark, left uncomposed and
    // beyond Latin-1, gives the second '?'.
    EXPECT_EQ(lastRecord(tagged(folder, "01 \xff" "e\u0301.mp3", filler(200), inputs)), recordOf({.title = "?e?"}));
    EXPECT_TRUE(asked.empty());
}

// --- the text fields ----------------------------------------------------------

namespace {

struct FieldCase {
    const char* what;
    // The texts are given in UTF-8 while `expected` is in Latin-1, so one letter may take two
    // bytes here and one there.
    TagInputs inputs;
    // The title stays empty in the table, as the test sets it from the file name it uses.
    Fields expected;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

class TagFields : public testing::TestWithParam<FieldCase> {};

TEST_P(TagFields, FieldsHoldTheirTextsCutAndPadded)
{
    TempFolder folder;
    const Bytes content = filler(300);
    const Bytes result = tagged(folder, "01 x.mp3", content, GetParam().inputs);
    // This has to stop the test: the comparison below reads content.size() bytes of the result and
    // would run past the end of a shorter one.
    ASSERT_EQ(result.size(), content.size() + 128);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), result.begin()));
    Fields expected = GetParam().expected;
    // "01 x.mp3" without its first three characters and its extension leaves "x".
    expected.title = "x";
    EXPECT_EQ(lastRecord(result), recordOf(expected)) << GetParam().what;
}

// 45 characters long; the first 30 end within the album folder, at "/home/user/Music/Some
// Band/Som".
const std::string FortyFive = "/home/user/Music/Some Band/Some Album/a b c d";

// Text fields are cut at their width without the '#' that marks a cut title. The year and the
// comment lie side by side in the record, so the last digit of "20015" must be dropped, not
// written into the comment. Width is counted in characters: 31 letters of two bytes each are 62
// bytes of input and are cut to 30 letters, stored in 30 bytes.
INSTANTIATE_TEST_SUITE_P(Table, TagFields, testing::Values(
    FieldCase{"every field", {.artist = "Band", .album = "Live", .year = "2001", .comment = "fine"},
              {.artist = "Band", .album = "Live", .year = "2001", .comment = "fine"}},
    FieldCase{"a dropped path keeps its first 30 characters",
              {.artist = FortyFive}, {.artist = FortyFive.substr(0, 30)}},
    FieldCase{"a long year stays out of the comment",
              {.year = "20015"}, {.year = "2001"}},
    FieldCase{"30 full fields", {.artist = Thirty, .album = Thirty, .year = "1234", .comment = Thirty},
              {.artist = Thirty, .album = Thirty, .year = "1234", .comment = Thirty}},
    FieldCase{"Latin-1 letters are one byte", {.artist = "Mot\u00f6rhead", .album = "\u00c0 bient\u00f4t"},
              {.artist = "Mot\xf6rhead", .album = "\xc0 bient\xf4t"}},
    FieldCase{"lengths count characters",
              {.artist = [] { std::string s; for (int i = 0; i < 31; ++i) s += "\u00fc"; return s; }()},
              {.artist = std::string(30, '\xfc')}},
    FieldCase{"characters beyond Latin-1 become '?'",
              {.album = "a\U0001F600b", .comment = "\u20acuro \u0141\u00f3d\u017a"},
              {.album = "a?b", .comment = "?uro ?\xf3" "d?"}}));

// --- Previous and NoName --------------------------------------------------------

namespace {

struct KeepCase {
    const char* what;
    // Decides whether the 500 bytes of music are followed by OldTag before the run.
    bool hasTag;
    // `previous` keeps the old text of each field for which no new one is given. The title is
    // different, as it comes from the file name unless `noName` is set; then the old title stays
    // if `previous` is set too, and is blank otherwise.
    bool previous, noName;
    TagInputs texts;
    // The genre is left at 255 in each row, so OldTag's 17 must be gone even where all its texts
    // stay.
    Fields expected;
};

// No field is empty, so a field lost or kept by mistake always shows. The title is longer than
// "New", so leftovers of it would be seen behind the new one.
const Fields OldTag{"Old and long title", "Old artist", "Old album", "1999", "Old comment", 17};

void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

class TagKeeping : public testing::TestWithParam<KeepCase> {};

TEST_P(TagKeeping, KeepExactlyWhatTheyPromise)
{
    const KeepCase& c = GetParam();
    TempFolder folder;
    // The file has 628 bytes with the old tag and 500 without it. Both must end up at 628, the one
    // by replacing the record and the other by appending one.
    const Bytes content = c.hasTag ? concat({filler(500), bytesOf(recordOf(OldTag))}) : filler(500);
    TagInputs inputs = c.texts;
    inputs.previous = c.previous;
    inputs.noName = c.noName;
    const Bytes result = tagged(folder, "01 New.mp3", content, inputs);
    EXPECT_EQ(result.size(), 500u + 128u);
    EXPECT_TRUE(std::equal(result.begin(), result.begin() + 500, content.begin()));
    EXPECT_EQ(lastRecord(result), recordOf(c.expected)) << c.what;
}

// A given text wins over a kept one: with `previous` and the artist "A", the artist changes while
// album, year and comment stay. In a file without a tag `previous` has nothing to keep, so those
// fields are blank, and `noName` still suppresses the title.
INSTANTIATE_TEST_SUITE_P(Table, TagKeeping, testing::Values(
    KeepCase{"tag rewritten whole", true, false, false, {},
             {"New", "", "", "", ""}},
    KeepCase{"tag rewritten whole with texts", true, false, false, {.artist = "A", .year = "2001"},
             {"New", "A", "", "2001", ""}},
    KeepCase{"only the genre changes", true, true, true, {},
             {OldTag.title, OldTag.artist, OldTag.album, OldTag.year, OldTag.comment}},
    KeepCase{"new title, old texts", true, true, false, {},
             {"New", OldTag.artist, OldTag.album, OldTag.year, OldTag.comment}},
    KeepCase{"a year alone replaces the year", true, true, true, {.year = "2001"},
             {OldTag.title, OldTag.artist, OldTag.album, "2001", OldTag.comment}},
    KeepCase{"a shorter title leaves nothing of the old one", true, true, false, {.artist = "A"},
             {"New", "A", OldTag.album, OldTag.year, OldTag.comment}},
    KeepCase{"NoName without Previous keeps nothing", true, false, true, {.album = "B"},
             {"", "", "B", "", ""}},
    KeepCase{"no tag to keep", false, true, false, {.artist = "A"},
             {"New", "A", "", "", ""}},
    KeepCase{"no tag, no title to keep", false, true, true, {.comment = "C"},
             {"", "", "", "", "C"}},
    KeepCase{"no tag, nothing kept", false, false, false, {},
             {"New", "", "", "", ""}}));

// --- where the record goes ------------------------------------------------------

namespace {

struct PlacementCase {
    const char* what;
    Bytes content;
    // True where the last 128 bytes are a tag, so that the file must keep its length instead of
    // growing by 128.
    bool replacesInPlace;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

class TagPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(TagPlacement, RecordReplacesATagOrIsAppended)
{
    const PlacementCase& c = GetParam();
    TempFolder folder;
    const Bytes result = tagged(folder, "01 x.mp3", c.content, noInputs());
    // The number of leading bytes that must survive: 1128 - 128 = 1000 for music with a tag, and
    // all 50 for the shortest file, which grows to 178.
    const std::size_t kept = c.replacesInPlace ? c.content.size() - 128 : c.content.size();
    ASSERT_EQ(result.size(), kept + 128) << c.what;
    EXPECT_TRUE(std::equal(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(kept), c.content.begin()))
        << c.what;
    EXPECT_EQ(lastRecord(result), recordOf({.title = "x"})) << c.what;
}

// A tag counts only if "TAG" in capitals stands exactly 128 bytes before the end. The lower-case
// row puts its letters at that place, 3 + 125 bytes from the end; the last row has the right
// letters at 130. A file of 100 bytes that begins with "TAG" is too short to hold a record.
INSTANTIATE_TEST_SUITE_P(Table, TagPlacement, testing::Values(
    PlacementCase{"shorter than a tag", filler(50), false},
    PlacementCase{"one byte short of a tag", filler(127), false},
    PlacementCase{"short file beginning with TAG", concat({bytesOf("TAG"), filler(97)}), false},
    PlacementCase{"nothing but a tag", bytesOf(recordOf(OldTag)), true},
    PlacementCase{"music and a tag", concat({filler(1000), bytesOf(recordOf(OldTag))}), true},
    PlacementCase{"lower-case tag is no tag", concat({filler(1000), bytesOf("tag"), filler(125)}), false},
    PlacementCase{"TAG two bytes too early", concat({filler(1000), bytesOf("TAG"), filler(127)}), false}));

// The length must be 1128 after both runs, not 1256. The first run's artist and comment must be
// gone, since the second run does not ask to keep anything.
TEST(UpdateTag, SecondRunReplacesTheFirst)
{
    TempFolder folder;
    const Bytes content = filler(1000);
    folder.write("01 x.mp3", content);
    ASSERT_TRUE(UpdateTag(folder / "01 x.mp3", {.artist = "First artist", .comment = "first"}).succeeded());
    ASSERT_TRUE(UpdateTag(folder / "01 x.mp3", {.album = "Second"}).succeeded());
    const Bytes twice = folder.read("01 x.mp3");
    ASSERT_EQ(twice.size(), content.size() + 128);
    EXPECT_TRUE(std::equal(content.begin(), content.end(), twice.begin()));
    EXPECT_EQ(lastRecord(twice), recordOf({.title = "x", .album = "Second"}));
}

TEST(UpdateTag, WrappedFileKeepsItsHeader)
{
    TempFolder folder;
    Bytes header(WaveHeaderTemplate.begin(), WaveHeaderTemplate.end());
    const Bytes wrapped = concat({header, standardStream(4000)});
    const Bytes result = tagged(folder, "01 wrapped.wav", wrapped, {.artist = "Band"});
    ASSERT_EQ(result.size(), wrapped.size() + 128);
    // The wave header stays byte for byte as it was: tagging does not bring its size fields up to
    // date with the 128 bytes added.
    EXPECT_TRUE(std::equal(wrapped.begin(), wrapped.end(), result.begin()));
    EXPECT_EQ(lastRecord(result), recordOf({.title = "wrapped", .artist = "Band"}));
}

// --- files that cannot be tagged ---------------------------------------------------

TEST(UpdateTag, FilesThatCannotBeTaggedAreReportedAndUnchanged)
{
    TempFolder folder;
    const Bytes content = concat({filler(300), bytesOf(recordOf(OldTag))});
    folder.write("read-only.mp3", content);
    // Only the permission to write is taken away, so the test can still read the file back and
    // compare it.
    std::filesystem::permissions(folder / "read-only.mp3", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    std::filesystem::create_directory(folder / "folder.mp3");

    EXPECT_EQ(UpdateTag(folder / "read-only.mp3", {.artist = "A"}).statusLine, "Cannot tag: read-only.mp3 (read-only)");
    EXPECT_EQ(folder.read("read-only.mp3"), content);
    EXPECT_EQ(UpdateTag(folder / "gone.mp3", {}).statusLine, "Cannot tag: gone.mp3 (no such file or folder)");
    // Opening the file for tagging must not create it.
    EXPECT_FALSE(folder.exists("gone.mp3"));
    EXPECT_EQ(UpdateTag(folder / "folder.mp3", {}).statusLine, "Cannot tag: folder.mp3 (not a file)");
}

#ifndef _WIN32
namespace {

// Lets files of this process grow to `limit` bytes only, so that a write
// fails half-way as on a full disk.
class FileSizeLimit {
public:
    // The limit and the signal handling belong to the whole process, so an object of this class
    // should live only as long as the call under test.
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
        // ignored, the write fails with an error instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. The hard one stays, because a process without privileges
        // could not raise it again afterwards.
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit goes back up before the handler returns, so the default action is never in force
    // while the low limit holds.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another object's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

TEST(UpdateTag, FailedAppendLeavesTheFileAtItsLength)
{
    TempFolder folder;
    const Bytes content = filler(1000);
    folder.write("01 x.mp3", content);
    // Declared outside the block so that it outlives the limit, which must be lifted before the
    // checks run.
    FileOutcome outcome;
    {
        // Room for part of the record only.
        FileSizeLimit limit(1050);
        // The file has 1000 bytes and may grow to 1050, so at most 50 of the record's 128 bytes
        // can be written. They must be taken off again, or the file would end in a broken tag.
        outcome = UpdateTag(folder / "01 x.mp3", {.artist = "A"});
    }
    EXPECT_EQ(outcome.statusLine, "Cannot tag: 01 x.mp3 (file too large)");
    EXPECT_EQ(folder.read("01 x.mp3"), content);
}
#endif

// --- the Set Tag command ---------------------------------------------------------

TEST(SetTag, TagsTheSelectionReportsFailuresAndKeepsTheList)
{
    TempFolder folder;
    folder.write("01 a.mp3", filler(200));
    folder.write("02 b.mp3", filler(200));
    folder.write("03 c.mp3", filler(200));
    std::filesystem::permissions(folder / "02 b.mp3", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    BatchRun run(folder.path(), {{"01 a.mp3", true}, {"02 b.mp3", true}, {"03 c.mp3", false}});
    // A line left in the log by an earlier command must not appear in this run's report.
    run.log.lines = {"from before"};

    // True because files were selected, although one of them could not be tagged.
    EXPECT_TRUE(runSetTag(run.context, {.artist = "Band", .album = "Live"}));

    EXPECT_EQ(run.report(), (std::vector<std::string>{"Cannot tag: 02 b.mp3 (read-only)", "TAGs inserted."}));
    EXPECT_EQ(lastRecord(folder.read("01 a.mp3")), recordOf({.title = "a", .artist = "Band", .album = "Live"}));
    EXPECT_EQ(folder.read("02 b.mp3"), filler(200));
    EXPECT_EQ(folder.read("03 c.mp3"), filler(200));
    // Tagging changes no names, so the list is not read again and the selection stays, unlike
    // after the commands that rename.
    EXPECT_EQ(run.list.reReads, 0);
    EXPECT_TRUE(run.list.entries_[0].selected);
}

// Tags are planned and written in groups; every selected file gets one tag,
// across the groups' borders and past names that went away, and the group's
// record of appended tags goes once the tags are on the disk.
TEST(SetTag, ManyFilesAreEachTaggedOnceAndNoRecordStays)
{
    // Every third entry is unselected, which leaves 100 selected files; one of them is missing, so
    // 99 get a tag.
    constexpr int FileCount = 150;
    TempFolder folder;
    std::vector<FakeFileList::Entry> entries;
    for (int i = 0; i < FileCount; ++i) {
        // Three digits in each name put "song" right behind the part that is cut off for the
        // title.
        const std::string name = std::to_string(100 + i) + "song.mp3";
        entries.push_back({name, i % 3 != 0});
        // 70 is not divisible by 3, so this entry is selected although its file, 170song.mp3, is
        // never written.
        if (i != 70)
            folder.write(name, filler(300 + i));
    }
    BatchRun run(folder.path(), entries);
    runSetTag(run.context, {.artist = "Band"});

    // The missing file leads to a question, but the files after it are tagged all the same.
    EXPECT_EQ(run.report(), (std::vector<std::string>{"TAGs inserted.", "question: File 170song.mp3 not found"}));
    std::vector<std::string> expectedNames;
    for (int i = 0; i < FileCount; ++i) {
        const std::string name = entries[static_cast<std::size_t>(i)].name;
        if (i == 70)
            continue;
        expectedNames.push_back(name);
        const Bytes bytes = folder.read(name);
        if (!entries[static_cast<std::size_t>(i)].selected) {
            EXPECT_EQ(bytes, filler(300 + i)) << name;
            continue;
        }
        // A second tag on the same file would make it 256 bytes longer instead of 128.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(300 + i + 128)) << name;
        EXPECT_EQ(lastRecord(bytes), recordOf({.title = "song", .artist = "Band"})) << name;
    }
    std::sort(expectedNames.begin(), expectedNames.end());
    // An exact list of names also proves that no additional file, such as the record of appended
    // tags, is left in the folder.
    EXPECT_EQ(folder.names(), expectedNames);
}

TEST(SetTag, EmptySelectionChangesNothing)
{
    TempFolder folder;
    folder.write("01 a.mp3", filler(200));
    BatchRun run(folder.path(), {{"01 a.mp3", false}});

    EXPECT_FALSE(runSetTag(run.context, {.artist = "Band"}));

    EXPECT_EQ(run.report(), (std::vector<std::string>{"error: Choose the file"}));
    EXPECT_EQ(folder.read("01 a.mp3"), filler(200));
}

// --- read back by an independent reader -----------------------------------------------

#ifdef KELBRIN_HAVE_TAGLIB
namespace {

// A few standard frames: 417 bytes each at 128 kbit/s and 44.1 kHz.
Bytes standardFrames(int count)
{
    Bytes frame(417, std::byte{0});
    const unsigned char header[] = {0xFF, 0xFB, 0x90, 0x44};
    // Overwrites the first four bytes of the frame; the other 413 stay zero.
    std::memcpy(frame.data(), header, sizeof header);
    Bytes frames;
    for (int i = 0; i < count; ++i)
        frames.insert(frames.end(), frame.begin(), frame.end());
    return frames;
}

}  // namespace

TEST(UpdateTag, TagLibReadsWhatWasWritten)
{
    TempFolder folder;
    const std::string name = "07 Caf\u00e9 del Mar.mp3";
    folder.write(name, standardFrames(20));
    ASSERT_TRUE(UpdateTag(folder / name, {.artist = "Mot\u00f6rhead", .album = "\u00c0 bient\u00f4t",
                                          .year = "2001", .comment = Thirty})
                    .succeeded());

    // False tells TagLib not to read the audio properties, as only the tag matters here.
    TagLib::MPEG::File file((folder / name).c_str(), false);
    ASSERT_TRUE(file.isValid());
    ASSERT_TRUE(file.hasID3v1Tag());
    const TagLib::ID3v1::Tag* tag = file.ID3v1Tag();
    // to8Bit(true) returns UTF-8, so the literal is compared in the encoding of the file name, not
    // in the Latin-1 of the record.
    EXPECT_EQ(tag->title().to8Bit(true), "Caf\u00e9 del Mar");
    EXPECT_EQ(tag->artist().to8Bit(true), "Mot\u00f6rhead");
    EXPECT_EQ(tag->album().to8Bit(true), "\u00c0 bient\u00f4t");
    EXPECT_EQ(tag->year(), 2001u);
    EXPECT_EQ(tag->comment().to8Bit(true), Thirty);
    // TagLib takes the last comment byte for a track number if the byte before it is zero. A
    // comment of 30 characters leaves no such zero, so the track must be 0.
    EXPECT_EQ(tag->track(), 0u);
    EXPECT_EQ(tag->genreNumber(), 255u);
    EXPECT_TRUE(tag->genre().isEmpty());
}
#endif
