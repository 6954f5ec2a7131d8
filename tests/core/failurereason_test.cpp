// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A failed file's outcome says why as a code beside the words of its status
// line, so that a front end can act on the code without reading the words.
#include "commands/convert/conversion.h"
#include "commands/rename/removesuffix.h"
#include "commands/tag/updatetag.h"
#include "files/failurereason.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

// permissions() replaces all the bits by default, so the write bits go too. Call it after the
// content is written.
void makeReadOnly(const fs::path& path) { fs::permissions(path, fs::perms::owner_read); }

FileOutcome convert(const TempFolder& folder, const std::string& name)
{
    CopyBuffer buffer = makeCopyBuffer();
    return wrapMp3(folder.path(), name, buffer);
}

// run receives an empty folder, lays out the files it needs there and returns the outcome of a
// single command.
struct ReasonCase {
    const char* name;
    std::function<FileOutcome(const TempFolder&)> run;
    std::string statusLine;
    Reason reason;
};

// GoogleTest finds this by its name and the argument's type, and shows the case name instead of
// the raw bytes of the struct.
void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

std::vector<ReasonCase> reasonCases()
{
    return {
        {"ConvertMissingInput", [](const TempFolder& f) { return convert(f, "gone.mp3"); },
         "Cannot open: gone.mp3 (no such file or folder)", Reason::NoSuchFile},
        {"ConvertFolderAsInput",
         [](const TempFolder& f) {
             // The path exists but is a folder, so the reason must differ from that of a missing
             // file.
             fs::create_directory(f / "folder.mp3");
             return convert(f, "folder.mp3");
         },
         "Cannot open: folder.mp3 (not a file)", Reason::NotAFile},
        {"ConvertOntoReadOnlyOutput",
         [](const TempFolder& f) {
             // The input is whole and readable, which leaves the output as the one thing that can
             // fail.
             f.write("a.mp3", standardStream(300));
             f.write("a.wav", bytesOf("keep me"));
             makeReadOnly(f / "a.wav");
             return convert(f, "a.mp3");
         },
         "Cannot write: a.wav (read-only)", Reason::ReadOnly},
        {"TagReadOnlyFile",
         [](const TempFolder& f) {
             f.write("a.mp3", standardStream(300));
             makeReadOnly(f / "a.mp3");
             return UpdateTag(f / "a.mp3", {});
         },
         "Cannot tag: a.mp3 (read-only)", Reason::ReadOnly},
        {"RenameOntoTakenName",
         [](const TempFolder& f) {
             // Taking "!" off a!.mp3 gives a.mp3, which is already there.
             f.write("a!.mp3", bytesOf("a!"));
             f.write("a.mp3", bytesOf("a"));
             return removeSuffix(f.path(), "a!.mp3", "!");
         },
         "Cannot rename: a!.mp3 (a.mp3 exists)", Reason::Exists},
        {"RenameToNothing",
         [](const TempFolder& f) {
             // Here the suffix is the whole name, so removing it would leave an empty one.
             f.write("!", bytesOf("!"));
             return removeSuffix(f.path(), "!", "!");
         },
         "Cannot rename: ! (no name would be left)", Reason::NoNameLeft},
        {"Success", [](const TempFolder& f) {
             // The counterpart to the failures: success carries neither words nor a reason.
             f.write("a.mp3", standardStream(300));
             return convert(f, "a.mp3");
         },
         "", Reason::None},
    };
}

class FailedOutcome : public testing::TestWithParam<ReasonCase> {};

TEST_P(FailedOutcome, CarriesTheReasonAsACodeBesideItsWords)
{
    const ReasonCase& c = GetParam();
    // A new folder for each case, so one case's read-only files cannot affect another.
    TempFolder folder;
    const FileOutcome outcome = c.run(folder);
    EXPECT_EQ(outcome.statusLine, c.statusLine);
    EXPECT_EQ(outcome.reason, c.reason);
}

// The case name becomes the end of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, FailedOutcome, testing::ValuesIn(reasonCases()),
                         [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

// A system error we have no words for keeps the system's own, marked as such.
TEST(SystemFailureReason, ACodeWithoutWordsOfOursGivesTheSystemsText)
{
#ifdef _WIN32
    const int unworded = ERROR_NOT_SAME_DEVICE;
#else
    // The error for a rename across file systems, the POSIX counterpart of the Windows code above.
    const int unworded = EXDEV;
#endif
    const FailureReason reason = reasonForError(unworded);
    EXPECT_EQ(reason.code, Reason::SystemText);
    // An assertion that stops the test, because back() on an empty string is undefined.
    ASSERT_FALSE(reason.words.empty());
    // Windows ends its messages with a full stop, which would look wrong inside the brackets of a
    // status line.
    EXPECT_NE(reason.words.back(), '.') << reason.words;

    // Zero means no error, so it must not be given the system's text for success.
    EXPECT_EQ(reasonForError(0).code, Reason::None);
    EXPECT_TRUE(reasonForError(0).words.empty());
}

}  // namespace
