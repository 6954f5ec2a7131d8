// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/filesystem.h"
#include "commands/tag/folderdefaults.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

std::string repeated(std::string_view piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// 26 letters and four digits, 30 characters in one-byte letters. The table adds one character to
// it to step just over the limit.
const std::string Thirty = "abcdefghijklmnopqrstuvwxyz0123";

struct DefaultsCase {
    const char* what;
    std::string parent, folder;  // names of the two folders, made inside a temporary one
    std::string artist, album;
};

void PrintTo(const DefaultsCase& c, std::ostream* out) { *out << c.what; }

}  // namespace

class FolderDefaultsOf : public testing::TestWithParam<DefaultsCase> {};

TEST_P(FolderDefaultsOf, FolderNamesGiveArtistAndAlbum)
{
    const DefaultsCase& c = GetParam();
    TempFolder temp;
    const std::filesystem::path folder = temp / c.parent / kelbrin::pathFromUtf8(c.folder);
    std::filesystem::create_directories(folder);
    const FolderDefaults defaults = folderDefaults(folder);
    EXPECT_EQ(defaults.artist, c.artist);
    EXPECT_EQ(defaults.album, c.album);
    // A trailing separator names the same folder.
    const FolderDefaults again = folderDefaults(folder / "");
    EXPECT_EQ(again.artist, c.artist);
    EXPECT_EQ(again.album, c.album);
}

// A name of up to 30 characters stays whole. A longer one keeps its first 29 and gets "#", so the
// result is again 30 long: "Y" + Thirty has 31 and becomes "Y", 28 characters of Thirty and the
// mark. The last case has 60 bytes in the parent's name and 93 in the folder's, yet just the
// second is cut, as it has 31 characters.
INSTANTIATE_TEST_SUITE_P(Table, FolderDefaultsOf, testing::Values(
    DefaultsCase{"plain names", "Band", "Live", "Band", "Live"},
    DefaultsCase{"dots belong to the name", "The B.B. Band", "Vol. 2", "The B.B. Band", "Vol. 2"},
    DefaultsCase{"30 characters whole", Thirty, Thirty, Thirty, Thirty},
    DefaultsCase{"31 characters cut with a mark", Thirty + "X", "Y" + Thirty,
                 Thirty.substr(0, 29) + "#", "Y" + Thirty.substr(0, 28) + "#"},
    DefaultsCase{"characters are counted, not bytes", repeated("\u00e9", 30), repeated("\u65e5", 31),
                 repeated("\u00e9", 30), repeated("\u65e5", 29) + "#"}));

// A root has no name to offer, so both fields are empty there. One level down the folder gives the
// album, while the artist stays empty because the parent is the root.
TEST(FolderDefaults, RootAndTheFolderBelowIt)
{
    // Taken from the temporary folder's path, so the test has a real root on each system. Nothing
    // is created below it.
    const std::filesystem::path root = std::filesystem::temp_directory_path().root_path();
    const FolderDefaults atRoot = folderDefaults(root);
    EXPECT_EQ(atRoot.album, "");
    EXPECT_EQ(atRoot.artist, "");

    const FolderDefaults belowRoot = folderDefaults(root / "Live");
    EXPECT_EQ(belowRoot.album, "Live");
    EXPECT_EQ(belowRoot.artist, "");
}

TEST(FolderDefaults, DotsInThePathAreResolved)
{
    TempFolder temp;
    std::filesystem::create_directories(temp / "Band" / "Live");
    // "." stays in Live, ".." goes up to Band and the last part enters Live again. Read part by
    // part without resolving, the parent would be "..", not Band.
    const FolderDefaults defaults = folderDefaults(temp / "Band" / "Live" / "." / ".." / "Live");
    EXPECT_EQ(defaults.album, "Live");
    EXPECT_EQ(defaults.artist, "Band");
}
