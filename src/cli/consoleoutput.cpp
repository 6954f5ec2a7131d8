#include "cli/consoleoutput.h"

#include <cstdio>

namespace kelbrin::cli {

namespace {

void put(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Whole UTF-8 characters only, so that a cut line stays readable.
std::string cutToColumns(const std::string& text, std::size_t columns)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && ++characters > columns)
            return text.substr(0, i);
    }
    return text;
}

}  // namespace

ConsoleOutput::ConsoleOutput(bool quiet, bool showsProgress, int columns)
    : quiet_(quiet), showsProgress_(showsProgress && !quiet), columns_(columns > 1 ? static_cast<std::size_t>(columns) : 1)
{
}

ConsoleOutput::~ConsoleOutput() { clearProgress(); }

void ConsoleOutput::statusLine(const std::string& line)
{
    if (quiet_)
        return;
    clearProgress();
    put(stderr, line + "\n");
    std::fflush(stderr);
}

void ConsoleOutput::result(const std::string& line)
{
    clearProgress();
    put(stdout, line + "\n");
    std::fflush(stdout);
}

void ConsoleOutput::progressLine(const std::string& line)
{
    if (!showsProgress_)
        return;
    // The last column stays free: a line that fills it wraps on some terminals.
    const std::string shown = cutToColumns(line, columns_ - 1);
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
