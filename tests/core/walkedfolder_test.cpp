// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A walk lists each folder through the folder held open, notes what every
// name was, and later opens a name only as listed: never through a link, and
// never what has taken the name since.
#include "files/failurereason.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "files/folderlisting.h"
#include "files/openfolder.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

// Converts the names to UTF-8 for comparison with literals and keeps the order of the listing, so
// the callers check that order too.
std::vector<std::string> namesOf(const std::vector<FolderEntry>& entries)
{
    std::vector<std::string> names;
    for (const FolderEntry& entry : entries)
        names.push_back(utf8FromPath(entry.name));
    return names;
}

TEST(WalkedFolder, ListsEachFileAndFolderWithItsIdentity)
{
    TempFolder folder;
    folder.write("b.mp3", bytesOf("b"));
    folder.write("A.mp3", bytesOf("a"));
    folder.write("notes.txt", bytesOf("notes"));
    fs::create_directory(folder / "Live");
    // This folder must be missing from the subfolders below, as must the link to "Live".
    fs::create_directory(folder / ".hidden");
#ifndef _WIN32
    // The target is relative, so it is resolved from the folder that holds the link.
    fs::create_symlink("b.mp3", folder / "link.mp3");
    fs::create_directory_symlink("Live", folder / "Linked");
#endif
    FailureReason failure;
    const OpenFolder open = OpenFolder::open(folder.path(), failure);
    ASSERT_TRUE(open.isOpen()) << failure.words;
    // The folder held open and the folder looked up by its path must be the same one.
    EXPECT_EQ(open.identity(), identityOf(folder.path()));

    const WalkedFolder walked = listWalkedFolder(open, "*.mp3");
    EXPECT_TRUE(walked.files.failure.empty()) << walked.files.failure.words;
    EXPECT_EQ(walked.files.names, (std::vector<std::string>{"A.mp3", "b.mp3"}));
    EXPECT_EQ(walked.listed.folder, open.identity());
    for (const std::string& name : walked.files.names)
        EXPECT_EQ(walked.listed.identityOf(name), identityOf(folder / name)) << name;
    EXPECT_EQ(namesOf(walked.subfolders), (std::vector<std::string>{"Live"}));
#ifndef _WIN32
    // A link is kept apart from the files even if its name matches the pattern, so that the walk
    // does not take it for a listed file.
    EXPECT_EQ(walked.linksToFiles, (std::vector<std::string>{"link.mp3"}));
#endif
    const OpenFolder below = open.below(walked.subfolders.at(0), failure);
    ASSERT_TRUE(below.isOpen()) << failure.words;
    EXPECT_EQ(below.identity(), identityOf(folder / "Live"));
    // Going up takes the identity the parent is expected to have, just as going down takes the
    // listed entry.
    EXPECT_EQ(below.parent(open.identity(), failure).identity(), open.identity());
}

// Another folder, or a link, under a listed folder's name is not entered.
TEST(WalkedFolder, AFolderReplacedSinceItsListingIsNotEntered)
{
    TempFolder folder;
    fs::create_directory(folder / "Live");
    fs::create_directory(folder / "Elsewhere");
    FailureReason failure;
    const OpenFolder open = OpenFolder::open(folder.path(), failure);
    ASSERT_TRUE(open.isOpen());
    const WalkedFolder walked = listWalkedFolder(open, "*.mp3");
    ASSERT_EQ(namesOf(walked.subfolders), (std::vector<std::string>{"Elsewhere", "Live"}));
    // Refers into `walked`, which therefore has to stay alive; the names are sorted, so "Live"
    // comes second.
    const FolderEntry& live = walked.subfolders.at(1);

    // The listed folder is renamed rather than removed. While it still exists, the file system
    // cannot give its identity to the new folder, which would make the two look alike.
    fs::rename(folder / "Live", folder / "Live before");
    fs::create_directory(folder / "Live");
    EXPECT_FALSE(open.below(live, failure).isOpen());
    EXPECT_EQ(failure.code, Reason::ChangedSinceListed);
#ifndef _WIN32
    fs::remove(folder / "Live");
    fs::create_directory_symlink("Elsewhere", folder / "Live");
    // Cleared before each further attempt, so the code checked afterwards comes from that attempt
    // and not from the one before.
    failure = {};
    EXPECT_FALSE(open.below(live, failure).isOpen());
    EXPECT_EQ(failure.code, Reason::ChangedSinceListed);
#endif
    fs::remove(folder / "Live");
    failure = {};
    EXPECT_FALSE(open.below(live, failure).isOpen());
    // With nothing left under the name the reason is a missing file, not a changed one.
    EXPECT_EQ(failure.code, Reason::NoSuchFile);
}

TEST(WalkedFolder, AListedFileOpensOnlyWhileItIsTheFileListed)
{
    TempFolder folder;
    folder.write("a.mp3", bytesOf("a"));
    folder.write("b.mp3", bytesOf("b"));
    const Listed a = identityOf(folder / "a.mp3");
    const Listed b = identityOf(folder / "b.mp3");
    for (const File::Mode mode : {File::Mode::Read, File::Mode::ReadWrite}) {
        FailureReason failure;
        EXPECT_TRUE(File::open(folder / "a.mp3", mode, a, failure).isOpen()) << failure.words;
        // b.mp3 exists and could be opened, but it is not the file whose identity is passed, so it
        // is refused.
        EXPECT_FALSE(File::open(folder / "b.mp3", mode, a, failure).isOpen());
        EXPECT_EQ(failure.code, Reason::ChangedSinceListed);
        EXPECT_FALSE(File::open(folder / "gone.mp3", mode, a, failure).isOpen());
        EXPECT_EQ(failure.code, Reason::NoSuchFile);
        // Names the user gives are followed, whatever they are now.
        EXPECT_TRUE(File::open(folder / "b.mp3", mode, Listed{}, failure).isOpen());
    }
#ifndef _WIN32
    // Not even a link to the very file listed.
    fs::remove(folder / "a.mp3");
    // The identity passed below is that of b.mp3, the link's target. Following the link would
    // reach the right file, so only a look at the name itself can refuse it.
    fs::create_symlink("b.mp3", folder / "a.mp3");
    FailureReason failure;
    EXPECT_FALSE(File::open(folder / "a.mp3", File::Mode::ReadWrite, b, failure).isOpen());
    EXPECT_EQ(failure.code, Reason::ChangedSinceListed);
#endif
}

}  // namespace
