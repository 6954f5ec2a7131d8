// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A frame's text as players show it, whatever bytes a tagger (or a damaged
// file) put there: always UTF-8, the first string only, nothing read past
// the frame's end.
#include "formats/id3v2/frametext.h"

#include "testsupport.h"

#include <gtest/gtest.h>

namespace kelbrin::test {
namespace {

// Takes unsigned values so that character literals and bytes above 0x7F mix in one list; each is
// cut to its low byte.
Bytes hex(std::initializer_list<unsigned> values)
{
    Bytes bytes;
    for (unsigned value : values)
        bytes.push_back(std::byte(static_cast<unsigned char>(value)));
    return bytes;
}

// `data` is a whole frame body, its first byte naming the text encoding; `shown` is the UTF-8
// expected from it.
struct TextCase {
    const char* what;
    Bytes data;
    std::string shown;
};

TEST(FrameText, TakesTheFirstStringOfEveryEncoding)
{
    // In the boundary case, 01 00 00 41 holds two zeros in a row, but across two code units, so
    // only an aligned zero pair may end the text. In the ill-formed case, C3 before 'B' gives one
    // U+FFFD, and C0, 80, E2 and 80 give one each.
    const TextCase cases[] = {
        {"ISO-8859-1 beyond ASCII", hex({0, 'C', 0xE9, 0xFF}), "C\u00e9\u00ff"},
        {"first of two strings", hex({0, 'A', 0, 'B'}), "A"},
        {"UTF-16, little-endian BOM", hex({1, 0xFF, 0xFE, 'A', 0, 0x3C, 0xD8, 0xB5, 0xDF, 0, 0, 'B', 0}), "A\U0001F3B5"},
        {"UTF-16, big-endian BOM", hex({1, 0xFE, 0xFF, 0, 'A', 0x03, 0xA9}), "A\u03a9"},
        {"UTF-16 without BOM is big-endian", hex({2, 0, 'A', 0x6C, 0x34}), "A\u6c34"},
        {"UTF-16 terminator on a character boundary", hex({2, 0x01, 0x00, 0x00, 'A', 0, 0}), "\u0100A"},
        {"UTF-16 odd last byte dropped", hex({2, 0, 'A', 0}), "A"},
        {"UTF-16 lone surrogate", hex({2, 0xD8, 0x00, 0, 'A'}), "\ufffdA"},
        {"UTF-8", hex({3, 0xC3, 0xA5, 0xE2, 0x80, 0x93}), "\u00e5\u2013"},
        {"UTF-8 with a BOM", hex({3, 0xEF, 0xBB, 0xBF, 'A'}), "A"},
        {"UTF-8 ill-formed and overlong", hex({3, 'A', 0xC3, 'B', 0xC0, 0x80, 0xE2, 0x80}), "A\ufffdB\ufffd\ufffd\ufffd\ufffd"},
        {"UTF-8 surrogate", hex({3, 0xED, 0xA0, 0x80}), "\ufffd\ufffd\ufffd"},
        {"unknown encoding", hex({4, 'A'}), ""},
        {"no text at all", Bytes{}, ""},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(textFrameValue(c.data), c.shown) << c.what;
}

TEST(FrameText, ShowsOnlyTheCommentWithoutDescription)
{
    // After the encoding byte and three language bytes, the empty description is a byte order mark
    // and a two-byte terminator; the text then has its own mark.
    const Bytes plain = concat({hex({1}), bytesOf("eng"), hex({0xFF, 0xFE, 0, 0, 0xFF, 0xFE, 'h', 0, 'i', 0})});
    EXPECT_EQ(plainCommentValue(plain), "hi");
    const Bytes described = concat({hex({0}), bytesOf("eng"), bytesOf("iTunNORM"), hex({0}), bytesOf(" 0000021C")});
    EXPECT_EQ(plainCommentValue(described), std::nullopt);
    // An empty comment is still a comment, unlike the next body, which ends inside the language
    // code and yields no value.
    EXPECT_EQ(plainCommentValue(concat({hex({0}), bytesOf("eng"), hex({0})})), "");
    EXPECT_EQ(plainCommentValue(hex({0, 'e', 'n'})), std::nullopt);
}

}  // namespace
}  // namespace kelbrin::test
