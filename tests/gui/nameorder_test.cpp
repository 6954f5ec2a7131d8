// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The window's order of names: the case-insensitive collation of the user's
// locale, by Qt's collator, in the same order as kelbrin-cli's.
#include "gui/kelbrin.h"
#include "gui/nameorder.h"
#include "collationcases.h"
#include "testsupport.h"
#include "windowsupport.h"

#include <QListWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// Checks the English collation twice: directly, by sorting the shared table pair by pair and
// whole, and through the window, whose two lists must show the same order. Each test gets an order
// object of its own from english(). The window test installs that order for the whole program with
// useNameOrder, so it has to put the plain order back.
std::unique_ptr<NameOrder> english()
{
    std::unique_ptr<NameOrder> order = collatorNameOrder(QLocale(QStringLiteral("en_US")));
    EXPECT_NE(order, nullptr);
    return order;
}

class QtNameOrder : public testing::TestWithParam<CollationCase> {};

QStringList texts(const QListWidget& list, int from = 0)
{
    QStringList shown;
    for (int row = from; row < list.count(); ++row)
        shown << list.item(row)->text();
    return shown;
}

}  // namespace

TEST_P(QtNameOrder, PutsThePairInOrder)
{
    expectPairInOrder(*english(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(English, QtNameOrder, testing::ValuesIn(EnglishCollationCases),
                         [](const testing::TestParamInfo<CollationCase>& info) { return info.param.name; });

TEST(QtNameOrderWhole, SortsTheTableFromAnyOrder)
{
    expectTableSortedFromAnyOrder(*english());
}

// A null result stands for "no collator": the C locale gets none.
TEST(QtNameOrderWhole, TheCLocaleHasThePlainOrder) { EXPECT_EQ(collatorNameOrder(QLocale::c()), nullptr); }

// The folder tree and the file list both follow the installed order.
TEST(QtNameOrderWhole, TheWindowListsInIt)
{
    // Declared before the window, so that it is destroyed after it.
    const std::unique_ptr<NameOrder> order = english();
    useNameOrder(*order);
    TempFolder folder;
    // Sorting by bytes would give Zebra, abba, Édith, so the expected order can come only from the
    // collator.
    for (const std::string name : {"Zebra", "Édith", "abba"}) {
        std::filesystem::create_directories(folder / name);
        folder.write(name + ".mp3", standardStream(4'000));
    }
    RecordingPrompts prompts;
    TKelbrin window(prompts, folder.path());
    window.FormPaint();
    // Put back before the assertions, as the ASSERT below may leave the test early.
    useNameOrder(plainNameOrder());

    EXPECT_EQ(texts(*window.FileListBox), (QStringList{"abba.mp3", "Édith.mp3", "Zebra.mp3"}));
    const QStringList folders = texts(*window.DirectoryListBox);
    // Other rows may stand above the three folders, so only the last three are compared; with
    // fewer, mid would get a negative start.
    ASSERT_GE(folders.size(), 3);
    EXPECT_EQ(folders.mid(folders.size() - 3), (QStringList{"abba", "Édith", "Zebra"}));
}
