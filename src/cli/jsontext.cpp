// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/jsontext.h"

#include "commands/tag/utf8text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kelbrin::cli {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
// JSON allows no raw character below this one inside a string. DEL (0x7F) lies above it and is
// copied as it is.
constexpr char32_t FirstPrintable = 0x20;
constexpr std::string_view HexDigits = "0123456789abcdef";

constexpr std::string_view Base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t Base64GroupBytes = 3;
constexpr int Base64DigitBits = 6;
constexpr std::uint32_t Base64DigitMask = 0x3F;

// The short form JSON has for a character, if any.
std::string_view shortEscape(char32_t c)
{
    switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return {};
    }
}

}  // namespace

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    std::size_t position = 0;
    while (position < text.size()) {
        // nextCharacter moves position past what it read, and the loop depends on that for
        // malformed bytes too. The start is kept so that the character's own bytes can be copied
        // below.
        const std::size_t start = position;
        const std::optional<char32_t> c = nextCharacter(text, position);
        if (!c) {
            out += ReplacementCharacter;
        } else if (const std::string_view escape = shortEscape(*c); !escape.empty()) {
            out += escape;
        } else if (*c < FirstPrintable) {
            out += "\\u00";
            out += HexDigits[*c >> 4];
            out += HexDigits[*c & 0xF];
        } else {
            // The bytes are copied from the input, not encoded again from the code point.
            out.append(text.substr(start, position - start));
        }
    }
    return out + "\"";
}

std::string jsonNameMembers(std::string_view key, std::string_view name)
{
    std::string members = jsonString(key) + ": " + jsonString(name);
    // The replacement characters in the first member can't be turned back into bytes, so the
    // second carries them. For the key "file", a name of the bytes 61 FF adds "fileBytes": "Yf8=".
    if (!isWellFormedUtf8(name))
        members += ", " + jsonString(std::string(key) + "Bytes") + ": " + jsonString(base64(name));
    return members;
}

std::string base64(std::string_view bytes)
{
    std::string out;
    // Rounds up to whole groups: 4 bytes make (4 + 2) / 3 = 2 groups, so 8 characters.
    out.reserve((bytes.size() + Base64GroupBytes - 1) / Base64GroupBytes * 4);
    for (std::size_t at = 0; at < bytes.size(); at += Base64GroupBytes) {
        const std::size_t count = std::min(Base64GroupBytes, bytes.size() - at);
        std::uint32_t group = 0;
        // Bytes missing from the last group count as zero, so the group is always 24 bits wide and
        // the shifts below hold for it too.
        for (std::size_t i = 0; i < Base64GroupBytes; ++i)
            group = (group << 8) | (i < count ? static_cast<std::uint8_t>(bytes[at + i]) : 0U);
        // Three bytes give four digits; a shorter last group, one digit more
        // than its bytes and '=' for the rest.
        for (std::size_t digit = 0; digit < 4; ++digit) {
            // The shifts are 18, 12, 6 and 0, highest bits first. A single byte FF makes the group
            // FF0000, whose digits 63 and 48 give "/w", followed by "==".
            const int shift = Base64DigitBits * static_cast<int>(3 - digit);
            out += digit <= count ? Base64Digits[(group >> shift) & Base64DigitMask] : '=';
        }
    }
    return out;
}

}  // namespace kelbrin::cli
