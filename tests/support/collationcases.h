// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

}  // namespace kelbrin::test
