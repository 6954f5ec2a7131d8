// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/options.h"

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

// Every command and option of kelbrin-cli, once: the parser reads it, and
// the help is made from it.
namespace kelbrin::cli {

enum class Option {
    Help, Version, Recursive, DryRun, Verbose, Quiet, Artist, Album, Year, Comment, Previous, KeepTitle, Mark, Output,
    Adjust, AddId3v2, Json, Gapless, Mp3, ClearOthers, Bytes,
};

struct OptionEntry {
    Option option;
    std::string_view longName;
    char shortName;             // 0: none
    std::string_view valueName; // empty: the option takes no value
    std::string_view help;

    bool takesValue() const { return !valueName.empty(); }
};

inline constexpr std::size_t AnyNumber = static_cast<std::size_t>(-1);

struct CommandEntry {
    Command command;
    std::string_view name;
    std::string_view operands;     // as the usage line shows them
    std::string_view summary;      // one line, for the list of commands
    std::string_view description;  // the paragraph of its own help
    std::vector<Option> options;   // besides those every command takes
    std::size_t minOperands;
    std::size_t maxOperands;
};

std::span<const OptionEntry> optionTable();
const std::vector<CommandEntry>& commandTable();

// Taken by every command, and by none: --help and --quiet.
bool takenByEveryCommand(Option option);

const OptionEntry* findOption(Option option);
const CommandEntry* findCommand(Command command);

}  // namespace kelbrin::cli
