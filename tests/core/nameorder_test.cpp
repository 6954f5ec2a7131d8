// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The order of names in listings: the plain order the core has of its own,
// and the order a front end installs, which every listing then follows.
#include "files/folderlisting.h"
#include "files/nameorder.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kelbrin;
using namespace kelbrin::test;

// ASCII letters without regard to case, names alike but for case by their
// bytes, and bytes beyond ASCII after every ASCII byte.
TEST(PlainNameOrder, SortsByTheLoweredBytes)
{
    const std::vector<std::string> sorted{"01 Intro", "_live", "ABBA", "abba", "Eagles", "Zebra",
                                          "Ångström", "Édith", "ébène", "édith", "東京 Trio"};
    std::vector<std::string> names = sorted;
    std::reverse(names.begin(), names.end());
    plainNameOrder().sort(names);
    EXPECT_EQ(names, sorted);
}

namespace {

// Backwards, so that nothing passes by the plain order's chance.
class BackwardsOrder final : public NameOrder {
public:
    void sort(std::vector<std::string>& names) const override
    {
        std::sort(names.begin(), names.end(), std::greater<>());
    }
};

}  // namespace

TEST(InstalledNameOrder, EveryListingFollowsIt)
{
    TempFolder folder;
    for (const std::string name : {"a", "c", "b"}) {
        folder.write(name + ".mp3", standardStream(4'000));
        std::filesystem::create_directories(folder / name);
    }
    const BackwardsOrder backwards;
    useNameOrder(backwards);
    const std::vector<std::string> files = listFiles(folder.path(), "*.mp3");
    const std::vector<std::string> folders = listSubfolders(folder.path());
    useNameOrder(plainNameOrder());

    EXPECT_EQ(files, (std::vector<std::string>{"c.mp3", "b.mp3", "a.mp3"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(listFiles(folder.path(), "*.mp3"), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
}
