// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/consoleoutput.h"

#include "cli/terminaltext.h"

#include <cstdio>

namespace kelbrin::cli {

namespace {

// Writes by length, not up to a terminating zero, so the text goes out byte for byte and a % in a
// file name is never read as a format.
void put(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Whole UTF-8 characters only, so that a cut line stays readable.
std::string cutToColumns(const std::string& text, std::size_t columns)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted. The cut falls just
    // before the first character too many: "aéb" cut to 2 counts a and é, meets b as the third and
    // returns the three bytes of "aé".
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > columns)
            return text.substr(0, i);
    }
    return text;
}

}  // namespace

std::string oneLine(const std::string& text)
{
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line += text[i];
            continue;
        }
        // A run of line breaks becomes one space, or none where a space already stands on either
        // side or where the run opens or closes the text: "a\n\nb" gives "a b", and "a\n" gives
        // "a".
        std::size_t next = i;
        while (next < text.size() && text[next] == '\n')
            ++next;
        const bool spaced = (!line.empty() && line.back() == ' ') || (next < text.size() && text[next] == ' ');
        if (!spaced && !line.empty() && next < text.size())
            line += ' ';
        // The loop's own ++i then lands on the first character after the run.
        i = next - 1;
    }
    return line;
}

// At least one column is kept, so that columns_ - 1 in progressLine can't wrap round below zero.
// Quiet turns the progress line off even on a terminal.
ConsoleOutput::ConsoleOutput(bool quiet, Terminals terminals, int columns)
    : quiet_(quiet),
      terminals_(terminals),
      showsProgress_(terminals.error && !quiet),
      columns_(columns > 1 ? static_cast<std::size_t>(columns) : 1)
{
}

// Leaves no half-drawn progress line for the shell's prompt to land on.
ConsoleOutput::~ConsoleOutput() { clearProgress(); }

void ConsoleOutput::statusLine(const std::string& line)
{
    if (quiet_)
        return;
    clearProgress();
    put(stderr, (terminals_.error ? terminalSafe(line) : line) + "\n");
    std::fflush(stderr);
}

// Results are printed even when quiet. The progress line goes first, since both streams may be
// shown on the same terminal.
void ConsoleOutput::result(const std::string& line)
{
    clearProgress();
    put(stdout, (terminals_.output ? terminalSafe(line) : line) + "\n");
    std::fflush(stdout);
}

void ConsoleOutput::progressLine(const std::string& line)
{
    if (!showsProgress_)
        return;
    // The last column stays free: a line that fills it wraps on some terminals.
    const std::string shown = cutToColumns(terminalSafe(line), columns_ - 1);
    // The carriage return draws over the line before. If that one was longer, spaces wipe out its
    // tail and the text is drawn again, so that the cursor ends right behind it.
    std::string text = "\r" + shown;
    const std::size_t width = shown.size();
    if (width < progressShown_)
        text += std::string(progressShown_ - width, ' ') + "\r" + shown;
    put(stderr, text);
    std::fflush(stderr);
    progressShown_ = width;
}

void ConsoleOutput::clearProgress()
{
    if (progressShown_ == 0)
        return;
    put(stderr, "\r" + std::string(progressShown_, ' ') + "\r");
    std::fflush(stderr);
    progressShown_ = 0;
}

}  // namespace kelbrin::cli
