// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's order of names: the case-insensitive collation of the
// user's locale, by ICU's tables, in the same order as the window's.
#include "cli/nameorder.h"
#include "clirunner.h"
#include "collationcases.h"
#include "frontend/collationlocale.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

std::unique_ptr<NameOrder> english()
{
    std::unique_ptr<NameOrder> order = cli::localeNameOrder("en_US");
    EXPECT_NE(order, nullptr) << "ICU has a collator for en_US";
    return order;
}

class IcuNameOrder : public testing::TestWithParam<CollationCase> {};

}  // namespace

TEST_P(IcuNameOrder, PutsThePairInOrder)
{
    expectPairInOrder(*english(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(English, IcuNameOrder, testing::ValuesIn(EnglishCollationCases),
                         [](const testing::TestParamInfo<CollationCase>& info) { return info.param.name; });

TEST(IcuNameOrderWhole, SortsTheTableFromAnyOrder)
{
    expectTableSortedFromAnyOrder(*english());
}

// Bytes that are not UTF-8 collate as U+FFFD; names alike but for them stay
// apart by their bytes, so the order is total.
TEST(IcuNameOrderWhole, NamesThatAreNotUtf8KeepAFixedOrder)
{
    std::vector<std::string> names{"b\xff.mp3", "b\xfe.mp3", "a.mp3"};
    english()->sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a.mp3", "b\xfe.mp3", "b\xff.mp3"}));
}

TEST(IcuNameOrderWhole, TheCLocaleHasThePlainOrder) { EXPECT_EQ(cli::localeNameOrder(""), nullptr); }

struct LocaleCase {
    const char* name;
    const char* lcAll;
    const char* lcCollate;
    const char* lang;
    std::string locale;
};

class CollationLocale : public testing::TestWithParam<LocaleCase> {};

TEST_P(CollationLocale, IsReadAsPosixSays)
{
    const LocaleCase& c = GetParam();
    EXPECT_EQ(collation::localeName(c.lcAll, c.lcCollate, c.lang), c.locale);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, CollationLocale,
    testing::Values(LocaleCase{"LangAlone", nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
                    LocaleCase{"CollateOverLang", nullptr, "sv_SE.UTF-8", "en_GB.UTF-8", "sv_SE"},
                    LocaleCase{"AllOverCollate", "fr_FR.UTF-8", "sv_SE.UTF-8", "en_GB.UTF-8", "fr_FR"},
                    LocaleCase{"EmptyCountsAsUnset", "", "", "nl_NL.UTF-8", "nl_NL"},
                    LocaleCase{"ModifierLeftOut", nullptr, nullptr, "de_DE@euro", "de_DE"},
                    LocaleCase{"LanguageAlone", nullptr, "ja", nullptr, "ja"},
                    LocaleCase{"CLocale", nullptr, nullptr, "C.UTF-8", ""},
                    LocaleCase{"PosixLocale", "POSIX", nullptr, "en_US.UTF-8", ""},
                    LocaleCase{"NoneSet", nullptr, nullptr, nullptr, ""}),
    [](const testing::TestParamInfo<LocaleCase>& info) { return info.param.name; });

namespace {

// Sets one variable of this process's environment, which kelbrin-cli
// inherits, for the life of the object.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value, 1);
    }
    ~EnvironmentVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// The walk of -r, and so the order of everything it does, follows the
// locale that LC_ALL names; no locale need be installed on the system.
TEST(CliNameOrder, TheWalkFollowsTheLocale)
{
    TempFolder tree;
    for (const std::string album : {"Zebra", "Édith", "abba", "東京 Trio"}) {
        std::filesystem::create_directories(tree / ("Band/" + album));
        tree.write("Band/" + album + "/01 Intro.mp3", standardStream(16'000));
    }

    const auto albumsListed = [&](const char* locale) {
        EnvironmentVariable lcAll("LC_ALL", locale);
        const CliRun run = runCli({"length", "-r", "Band"}, tree.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> albums;
        for (std::size_t at = run.out.find("Band/"); at != std::string::npos; at = run.out.find("Band/", at + 1))
            albums.push_back(run.out.substr(at + 5, run.out.find("/01 Intro", at) - at - 5));
        return albums;
    };
    EXPECT_EQ(albumsListed("en_US.UTF-8"), (std::vector<std::string>{"abba", "Édith", "Zebra", "東京 Trio"}));
    EXPECT_EQ(albumsListed("C.UTF-8"), (std::vector<std::string>{"abba", "Zebra", "Édith", "東京 Trio"}));
}
