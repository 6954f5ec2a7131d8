// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/tag/utf8text.h"

#include <array>
#include <cstdint>

namespace kelbrin {

namespace {

constexpr char32_t LastLatin1 = 0xFF;
// No zero byte may reach a tag field, and a character Latin-1 lacks must
// still take its place, so that the lengths stay those of the text.
constexpr char NotInLatin1 = '?';

constexpr std::uint8_t ContinuationFirst = 0x80;
constexpr std::uint8_t ContinuationLast = 0xBF;
constexpr std::uint8_t ContinuationPayloadMask = 0x3F;
constexpr int ContinuationPayloadBits = 6;

// One row per lead byte range of well-formed UTF-8: how many bytes follow,
// the payload bits of the lead byte, and the range allowed for the second
// byte, which is where overlong forms and surrogates are shut out.
struct LeadRange {
    std::uint8_t first, last;
    int followers;
    std::uint8_t payloadMask;
    std::uint8_t secondFirst, secondLast;
};

constexpr std::array<LeadRange, 8> LeadRanges{{
    {0xC2, 0xDF, 1, 0x1F, ContinuationFirst, ContinuationLast},
    {0xE0, 0xE0, 2, 0x0F, 0xA0, ContinuationLast},
    {0xE1, 0xEC, 2, 0x0F, ContinuationFirst, ContinuationLast},
    {0xED, 0xED, 2, 0x0F, ContinuationFirst, 0x9F},
    {0xEE, 0xEF, 2, 0x0F, ContinuationFirst, ContinuationLast},
    {0xF0, 0xF0, 3, 0x07, 0x90, ContinuationLast},
    {0xF1, 0xF3, 3, 0x07, ContinuationFirst, ContinuationLast},
    {0xF4, 0xF4, 3, 0x07, ContinuationFirst, 0x8F},
}};

constexpr std::uint8_t LastSingleByte = 0x7F;

std::uint8_t byteAt(std::string_view text, std::size_t index) { return static_cast<std::uint8_t>(text[index]); }

}  // namespace

std::optional<char32_t> nextCharacter(std::string_view text, std::size_t& position)
{
    const std::uint8_t lead = byteAt(text, position);
    const std::size_t start = position++;
    if (lead <= LastSingleByte)
        return lead;
    for (const LeadRange& range : LeadRanges) {
        if (lead < range.first || lead > range.last)
            continue;
        if (start + static_cast<std::size_t>(range.followers) >= text.size())
            return std::nullopt;
        const std::uint8_t second = byteAt(text, start + 1);
        if (second < range.secondFirst || second > range.secondLast)
            return std::nullopt;
        char32_t code = lead & range.payloadMask;
        for (int i = 1; i <= range.followers; ++i) {
            const std::uint8_t next = byteAt(text, start + static_cast<std::size_t>(i));
            if (next < ContinuationFirst || next > ContinuationLast)
                return std::nullopt;
            code = (code << ContinuationPayloadBits) | (next & ContinuationPayloadMask);
        }
        position = start + 1 + static_cast<std::size_t>(range.followers);
        return code;
    }
    return std::nullopt;
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t position = 0; position < text.size(); ++count)
        nextCharacter(text, position);
    return count;
}

bool isWellFormedUtf8(std::string_view text)
{
    for (std::size_t position = 0; position < text.size();)
        if (!nextCharacter(text, position))
            return false;
    return true;
}

std::string_view firstCharacters(std::string_view text, std::size_t count)
{
    std::size_t position = 0;
    for (std::size_t taken = 0; taken < count && position < text.size(); ++taken)
        nextCharacter(text, position);
    return text.substr(0, position);
}

std::string latin1FromUtf8(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        const std::optional<char32_t> code = nextCharacter(text, position);
        const bool storable = code && *code != 0 && *code <= LastLatin1;
        bytes.push_back(storable ? static_cast<char>(*code) : NotInLatin1);
    }
    return bytes;
}

}  // namespace kelbrin
