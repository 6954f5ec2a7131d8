/*
 * Collects what a folder's command says, log lines and box texts alike, in one list in the order
 * they came, and sends it to ConsoleOutput only when print is called. Each entry remembers whether
 * it belongs to the log, because clearing the log or dropping its first line must leave the box
 * texts standing. Printing empties the list but keeps the count of missing names, which therefore
 * adds up over the folders of a run.
 */
#include "cli/consolereport.h"

#include <algorithm>

namespace kelbrin::cli {

std::string oneLine(const std::string& text)
{
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            line += text[i];
            continue;
        }
        std::size_t next = i;
        while (next < text.size() && text[next] == '\n')
            ++next;
        const bool spaced = (!line.empty() && line.back() == ' ') || (next < text.size() && text[next] == ' ');
        if (!spaced && !line.empty() && next < text.size())
            line += ' ';
        i = next - 1;
    }
    return line;
}

void ConsoleReport::clear()
{
    std::erase_if(entries_, [](const Entry& entry) { return entry.inLog; });
}

void ConsoleReport::addLine(const std::string& line) { add(line, true); }

void ConsoleReport::deleteFirstLine()
{
    // The first log entry, not the first entry: a box's text before it is passed over.
    const auto first = std::find_if(entries_.begin(), entries_.end(), [](const Entry& entry) { return entry.inLog; });
    if (first != entries_.end())
        entries_.erase(first);
}

void ConsoleReport::error(const std::string& text) { add(text, false); }
void ConsoleReport::information(const std::string& text) { add(text, false); }

bool ConsoleReport::askToGoOn(const std::string& text)
{
    ++missing_;
    add(text, false);
    return true;
}

void ConsoleReport::add(const std::string& text, bool inLog) { entries_.push_back({oneLine(text), inLog}); }

void ConsoleReport::print(const std::string& heading)
{
    // A folder with nothing to say gets no heading either.
    if (!entries_.empty() && !heading.empty())
        output_.statusLine(heading);
    for (const Entry& entry : entries_)
        output_.statusLine(entry.text);
    entries_.clear();
}

}  // namespace kelbrin::cli
