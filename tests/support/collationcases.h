// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/nameorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Names in the case-insensitive alphabetical order of the locale en_US, as
// both front ends sort them: each case a pair that must come in this order,
// named for what it shows.
namespace kelbrin::test {

struct CollationCase {
    const char* name;
    std::string first;
    std::string second;
};

inline const std::vector<CollationCase> EnglishCollationCases{
    {"PunctuationBeforeDigits", "_live", "01 Intro"},
    {"DigitsBeforeLetters", "01 Intro", "ABBA"},
    {"CaseAloneGoesByTheBytes", "ABBA", "abba"},
    {"RingAAmongTheAs", "abba", "Ångström"},
    {"AccentedEAmongTheEs", "Eagles", "ébène"},
    {"AccentCountsAfterTheLetters", "ébène", "Édith"},
    {"AccentedCaseAloneGoesByTheBytes", "Édith", "édith"},
    {"AccentedEBeforeZ", "édith", "Zebra"},
    {"LatinBeforeHan", "Zebra", "東京 Trio"},
};

// All of the names above, in order.
inline const std::vector<std::string> NamesInEnglishOrder{
    "_live", "01 Intro", "ABBA", "abba", "Ångström", "Eagles", "ébène", "Édith", "édith", "Zebra", "東京 Trio",
};

// What every front end's order does with the table: a pair given the wrong
// way round comes in order, and stays so when sorted again.
inline void expectPairInOrder(const NameOrder& order, const CollationCase& pair)
{
    std::vector<std::string> names{pair.second, pair.first};
    order.sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{pair.first, pair.second}));
    order.sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{pair.first, pair.second})) << "and keeps it";
}

// ...and the whole table comes in order from any order.
inline void expectTableSortedFromAnyOrder(const NameOrder& order)
{
    std::vector<std::string> names = NamesInEnglishOrder;
    std::reverse(names.begin(), names.end());
    order.sort(names);
    EXPECT_EQ(names, NamesInEnglishOrder);
    std::rotate(names.begin(), names.begin() + 4, names.end());
    order.sort(names);
    EXPECT_EQ(names, NamesInEnglishOrder);
}

}  // namespace kelbrin::test
