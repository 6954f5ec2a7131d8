// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kelbrin::cli {

enum class Command { None, Convert, ToMp3, Tag, M3u, RemoveMark, Length, Show, Cut, Join };

// What was asked for on the command line.
struct Invocation {
    Command command = Command::None;
    bool help = false;
    bool version = false;
    bool recursive = false;
    bool dryRun = false;
    bool verbose = false;
    bool quiet = false;
    // tag and m3u
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> year;
    std::optional<std::string> comment;
    // Accepted as before, and changes nothing: fields not given are kept.
    bool previous = false;
    bool keepTitle = false;
    // Every field written as the window writes them, the genre too.
    bool clearOthers = false;
    bool addId3v2 = false;
    // show
    bool json = false;
    // remove-mark
    std::string mark = "!";
    // cut and join
    std::optional<std::string> output;
    bool adjust = false;
    bool gapless = false;   // the default; `bytes` turns it off
    bool bytes = false;     // --bytes, or --adjust, which needs it
    bool mp3 = false;
    std::vector<std::string> operands;
};

// Why the command line cannot be run, in one line.
struct UsageError {
    std::string text;
    Command command = Command::None;
};

std::variant<Invocation, UsageError> parseArguments(const std::vector<std::string>& arguments);

// The usage error's line for a cut position that cannot be read.
std::string malformedPosition(const std::string& typed);

// The name a command is typed as, "to-mp3".
std::string commandName(Command command);

}  // namespace kelbrin::cli
