// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/rename/removesuffix.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

using Lines = std::vector<std::string>;

// Excl stands for runRemoveExcl, which takes off one "!", and ExclExcls for runRemoveExclExcls,
// which takes off one "!!s".
enum class Command { Excl, ExclExcls };

struct SuffixCase {
    std::string name;
    Command command;
    std::string newName;  // the name itself when the file keeps it
};

// GoogleTest finds PrintTo through the argument's namespace, so it has to stay in the namespace of
// SuffixCase.
void PrintTo(const SuffixCase& c, std::ostream* out)
{
    *out << (c.command == Command::Excl ? "Remove ! on " : "Remove !!s on ") << testing::PrintToString(c.name);
}

// The content is derived from the name a file was written under, so reading it after a rename
// tells which file now bears the name.
Bytes contentOf(const std::string& name) { return bytesOf("the bytes of " + name); }

// Writes the listed files, then runs the command on them.
struct RenameRun : BatchRun {
    RenameRun(const TempFolder& folder, std::vector<FakeFileList::Entry> entries)
        : BatchRun(folder.path(), std::move(entries))
    {
        // The parameter has been moved into the base by now, so the loop has to read the list's
        // own entries. Unselected entries get a file too.
        for (const auto& entry : list.entries_)
            folder.write(entry.name, contentOf(entry.name));
    }

    bool operator()(Command command)
    {
        // The result tells whether a selected file was found, not whether a rename worked: it is
        // also true when each selected name was refused.
        return (command == Command::Excl ? runRemoveExcl(context) : runRemoveExclExcls(context)).found;
    }
};

}  // namespace

class SuffixRemoval : public testing::TestWithParam<SuffixCase> {};

TEST_P(SuffixRemoval, TakesOneMarkOffTheBaseName)
{
    const SuffixCase& c = GetParam();
    TempFolder folder;
    RenameRun run(folder, {{c.name, true}});

    EXPECT_TRUE(run(c.command));

    EXPECT_EQ(run.log.lines, Lines{c.command == Command::Excl ? "! removed." : "!!s removed."});
    EXPECT_EQ(folder.names(), Lines{c.newName});
    // The file is read under its new name but compared with the content of the old one, so a
    // rename that lost or swapped bytes would show.
    EXPECT_EQ(folder.read(c.newName), contentOf(c.name));
    // The list is read again once, even in the cases where the name stays as it was.
    EXPECT_EQ(run.list.reReads, 1);
}

// The mark counts only at the end of the base name, which ends at the last dot. "a!.b!.wav" has
// the base "a!.b!" and becomes "a!.b.wav", while "song.mp3!" has the base "song" and stays.
// Without a dot the whole name is the base, so "song!" becomes "song".
INSTANTIATE_TEST_SUITE_P(Table, SuffixRemoval, testing::Values(
    SuffixCase{"song!.mp3", Command::Excl, "song.mp3"},
    SuffixCase{"song!!.mp3", Command::Excl, "song!.mp3"},
    SuffixCase{"song.mp3", Command::Excl, "song.mp3"},
    SuffixCase{"song!!s.mp3", Command::Excl, "song!!s.mp3"},
    SuffixCase{"song.mp3!", Command::Excl, "song.mp3!"},
    SuffixCase{"song!", Command::Excl, "song"},
    SuffixCase{"!.mp3", Command::Excl, ".mp3"},
    SuffixCase{".mp3", Command::Excl, ".mp3"},
    SuffixCase{"a!.b!.wav", Command::Excl, "a!.b.wav"},
    SuffixCase{"caf\u00e9!.mp3", Command::Excl, "caf\u00e9.mp3"},
    SuffixCase{"song!.MP3!x", Command::Excl, "song.MP3!x"},
    SuffixCase{"song!!s.mp3", Command::ExclExcls, "song.mp3"},
    SuffixCase{"song!!S.mp3", Command::ExclExcls, "song!!S.mp3"},
    SuffixCase{"song!s.mp3", Command::ExclExcls, "song!s.mp3"},
    SuffixCase{"song!.mp3", Command::ExclExcls, "song!.mp3"},
    SuffixCase{"song!!s!!s.mp3", Command::ExclExcls, "song!!s.mp3"},
    SuffixCase{"song.mp3!!s", Command::ExclExcls, "song.mp3!!s"},
    SuffixCase{"!s.mp3", Command::ExclExcls, "!s.mp3"},
    SuffixCase{"!!s.mp3", Command::ExclExcls, ".mp3"},
    SuffixCase{"song!!s", Command::ExclExcls, "song"}));

TEST(SuffixRemoval, NeverReplacesAFileOfTheNewName)
{
    TempFolder folder;
    // "a!.mp3" would have to become "a.mp3", which is taken; "b!.mp3" comes after it to show that
    // the run goes on past a refusal.
    RenameRun run(folder, {{"a!.mp3", true}, {"a.mp3", true}, {"b!.mp3", true}});

    EXPECT_TRUE(run(Command::Excl));

    EXPECT_EQ(run.log.lines, (Lines{"Cannot rename: a!.mp3 (a.mp3 exists)", "! removed."}));
    EXPECT_EQ(folder.names(), (Lines{"a!.mp3", "a.mp3", "b.mp3"}));
    EXPECT_EQ(folder.read("a!.mp3"), contentOf("a!.mp3"));
    EXPECT_EQ(folder.read("a.mp3"), contentOf("a.mp3"));
    EXPECT_EQ(folder.read("b.mp3"), contentOf("b!.mp3"));
}

TEST(SuffixRemoval, NameThatIsOnlyTheMarkIsNotRenamed)
{
    TempFolder folder;
    // "!" without its mark would be empty and is refused, while "!.mp3" in the table above may
    // become ".mp3". "!!s" is not selected and must stay.
    RenameRun run(folder, {{"!", true}, {"!!s", false}});

    EXPECT_TRUE(run(Command::Excl));

    EXPECT_EQ(run.log.lines, (Lines{"Cannot rename: ! (no name would be left)", "! removed."}));
    EXPECT_EQ(folder.names(), (Lines{"!", "!!s"}));
}

TEST(SuffixRemoval, EmptySelectionRenamesNothing)
{
    TempFolder folder;
    RenameRun run(folder, {{"a!.mp3", false}});

    EXPECT_FALSE(run(Command::Excl));

    EXPECT_TRUE(run.log.lines.empty());
    EXPECT_EQ(run.prompts.boxes, Lines{"error: Choose the file"});
    EXPECT_EQ(folder.names(), Lines{"a!.mp3"});
}
