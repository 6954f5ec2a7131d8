// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/terminaltext.h"

#include <cstdint>

namespace kelbrin::cli {

namespace {

// Copies text one UTF-8 sequence at a time, putting a question mark for what must not reach the
// terminal. Controls are judged by decoded character, not by byte, since 0x80 to 0x9F are also
// ordinary continuation bytes.
constexpr char Shown = '?';
constexpr unsigned char Delete = 0x7F;
constexpr char32_t FirstC1 = 0x80;
constexpr char32_t LastC1 = 0x9F;

// The length of the well-formed UTF-8 sequence at the start of `text` and
// the character it encodes; 0 when it is not one.
std::size_t sequenceAt(std::string_view text, char32_t& character)
{
    // Reads the first byte unasked, so `text` must not be empty; the loop in terminalSafe sees to
    // that.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    // 0xC0 and 0xC1 could only begin overlong forms, so they are refused with the stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07u;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u)
            return 0;
        // Six bits from each further byte: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        character = (character << 6) | (byte(i) & 0x3Fu);
    }
    // Overlong forms, surrogates and code points past Unicode's end.
    const bool overlong = (length == 3 && character < 0x800) || (length == 4 && character < 0x10000);
    // For example, E0 80 AF would give 0x2F, and ED A0 80 the surrogate 0xD800.
    if (overlong || (character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF)
        return 0;
    return length;
}

bool isControl(char32_t character)
{
    return character < 0x20 || character == Delete || (character >= FirstC1 && character <= LastC1);
}

}  // namespace

std::string terminalSafe(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    while (!text.empty()) {
        char32_t character = 0;
        const std::size_t length = sequenceAt(text, character);
        if (length == 0) {
            shown += Shown;
            // Drops one byte only, as the next may begin a good sequence: E2 41 shows as "?A".
            text.remove_prefix(1);
            continue;
        }
        if (isControl(character))
            shown += Shown;
        else
            shown.append(text.substr(0, length));
        text.remove_prefix(length);
    }
    return shown;
}

}  // namespace kelbrin::cli
