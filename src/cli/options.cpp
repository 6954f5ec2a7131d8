// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include "cli/clitexts.h"
#include "cli/commandtable.h"
#include "cli/cutposition_text.h"
#include "commands/editor/cutposition.h"
#include "commands/rename/removesuffix.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelbrin::cli {

namespace {

// Only the full name matches, so a shortened long option is reported as unknown.
const OptionEntry* findLong(std::string_view name)
{
    const auto options = optionTable();
    const auto it = std::find_if(options.begin(), options.end(), [&](const OptionEntry& o) { return o.longName == name; });
    return it == options.end() ? nullptr : &*it;
}

const OptionEntry* findShort(char name)
{
    const auto options = optionTable();
    const auto it = std::find_if(options.begin(), options.end(), [&](const OptionEntry& o) { return o.shortName == name; });
    return it == options.end() ? nullptr : &*it;
}

// A null command means that none has been read yet. Then only the options that every command
// takes, and --version, are allowed outright; mayComeFirst lets a few more wait for the command.
bool allowed(Option option, const CommandEntry* command)
{
    if (takenByEveryCommand(option))
        return true;
    if (!command)
        return option == Option::Version;
    return std::find(command->options.begin(), command->options.end(), option) != command->options.end();
}

// Options that may come before the command they go with.
bool mayComeFirst(Option option)
{
    return option == Option::Recursive || option == Option::DryRun || option == Option::Verbose;
}

// Messages give the long name even where the short one was typed.
std::string shownName(const OptionEntry& entry) { return "--" + std::string(entry.longName); }

// Four digits, or nothing, which clears the year: the ID3v1 field holds
// four characters, and more would be cut there but not in the ID3v2 tag.
bool isYear(const std::string& text)
{
    // The digits are compared by range, so the locale has no say in what counts as one. "2019" and
    // "" pass; "19" and "20190" don't.
    return text.empty() || (text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// Uses the same reader as runCutCommand, so a position accepted here can be read there.
bool readablePosition(const std::string& typed) { return editorCutPosition(typed).has_value(); }

// Reads the arguments once from left to right, filling the invocation on the way, and leaves to
// finish() what can be judged only with the whole line known. The steps return false after storing
// an error, and parse() then stops at once, so the first mistake is the one reported. An object
// serves for one parse, as its state is not reset.
class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    std::variant<Invocation, UsageError> parse()
    {
        // After "--" each argument is a name even if it begins with a dash, so a file called
        // "-a.mp3" can be given. The command may itself still come after it, and a second "--" is
        // an ordinary name.
        bool optionsEnd = false;
        for (index_ = 0; index_ < arguments_.size(); ++index_) {
            // The sizes tested below let a lone "-" and an empty argument through as names. The
            // first such argument without a dash option's form is taken as the command, and the
            // later ones as operands.
            const std::string& argument = arguments_[index_];
            if (!optionsEnd && argument == "--") {
                optionsEnd = true;
            } else if (!optionsEnd && argument.size() > 2 && argument.starts_with("--")) {
                if (!takeLong(argument.substr(2)))
                    return error_;
            } else if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
                if (!takeShorts(argument.substr(1)))
                    return error_;
            } else if (!command_) {
                if (!takeCommand(argument))
                    return error_;
            } else {
                invocation_.operands.push_back(argument);
            }
        }
        return finish();
    }

private:
    bool fail(std::string text)
    {
        // The command known so far goes into the error, so that the usage hint can name it. The
        // result is always false, which lets callers return the call itself.
        error_ = UsageError{std::move(text), invocation_.command};
        return false;
    }

    bool takeCommand(const std::string& name)
    {
        const auto& entries = commandTable();
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const CommandEntry& c) { return c.name == name; });
        if (it == entries.end())
            return fail("unknown command '" + name + "'");
        command_ = &*it;
        // Set before the early options are checked, so that an error about one of them already
        // carries this command.
        invocation_.command = it->command;
        // Options given before the command must also belong to it.
        for (const OptionEntry* early : early_)
            if (!allowed(early->option, command_))
                return fail(shownName(*early) + " does not go with " + name);
        return true;
    }

    bool takeLong(const std::string& text)
    {
        // Only the first equals sign separates name and value: "--artist=A=B" gives "A=B".
        const auto equals = text.find('=');
        const std::string name = text.substr(0, equals);
        const OptionEntry* entry = findLong(name);
        if (!entry)
            return fail("unknown option --" + name);
        if (equals != std::string::npos) {
            if (!entry->takesValue())
                return fail("--" + name + " takes no value");
            // "--artist=" passes an empty value, not a missing one, so the next argument is not
            // taken in its place.
            return take(*entry, text.substr(equals + 1));
        }
        return take(*entry, std::nullopt);
    }

    bool takeShorts(const std::string& letters)
    {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const OptionEntry* entry = findShort(letters[i]);
            if (!entry)
                return fail(std::string("unknown option -") + letters[i]);
            // An option with a value ends the cluster: the letters after it are its value even if
            // they are options themselves. An equals sign is not split off here, so "-o=Name"
            // gives "=Name".
            if (entry->takesValue()) {
                // "-oName" or "-o Name".
                if (i + 1 < letters.size())
                    return take(*entry, letters.substr(i + 1));
                return take(*entry, std::nullopt);
            }
            if (!take(*entry, std::nullopt))
                return false;
        }
        return true;
    }

    bool take(const OptionEntry& entry, std::optional<std::string> value)
    {
        // The next argument becomes the value whatever it looks like: "--artist -v" sets the
        // artist to "-v", and even "--" is taken. Moving the shared index keeps the loop in
        // parse() from reading it again as an option or a name.
        if (entry.takesValue() && !value) {
            if (index_ + 1 >= arguments_.size())
                return fail(shownName(entry) + " needs a value");
            value = arguments_[++index_];
        }
        if (command_ && !allowed(entry.option, command_))
            return fail(shownName(entry) + " does not go with " + std::string(command_->name));
        // An option before the command is set at once, but also remembered, so that takeCommand
        // can refuse it if the command doesn't take it.
        if (!command_) {
            if (!allowed(entry.option, nullptr) && !mayComeFirst(entry.option))
                return fail(shownName(entry) + " goes after a command");
            early_.push_back(&entry);
        }
        set(entry.option, value.value_or(std::string()));
        return true;
    }

    void set(Option option, const std::string& value)
    {
        // A repeated option with a value keeps the last one given. There is no default case, so a
        // new option needs its own line here; without one it would be accepted and have no effect.
        switch (option) {
        case Option::Help: invocation_.help = true; break;
        case Option::Version: invocation_.version = true; break;
        case Option::Recursive: invocation_.recursive = true; break;
        case Option::DryRun: invocation_.dryRun = true; break;
        case Option::Verbose: invocation_.verbose = true; break;
        case Option::Quiet: invocation_.quiet = true; break;
        case Option::Artist: invocation_.artist = value; break;
        case Option::Album: invocation_.album = value; break;
        case Option::Year: invocation_.year = value; break;
        case Option::Comment: invocation_.comment = value; break;
        case Option::Previous: invocation_.previous = true; break;
        case Option::KeepTitle: invocation_.keepTitle = true; break;
        case Option::Mark: invocation_.mark = value; break;
        case Option::Output: invocation_.output = value; break;
        // Adjusting belongs to the byte join, so it turns that style on. It therefore also clashes
        // with --gapless in finish(), even where --bytes was not typed.
        case Option::Adjust: invocation_.adjust = invocation_.bytes = true; break;
        case Option::AddId3v2: invocation_.addId3v2 = true; break;
        case Option::Json: invocation_.json = true; break;
        case Option::Gapless: invocation_.gapless = true; break;
        case Option::Mp3: invocation_.mp3 = true; break;
        case Option::ClearOthers: invocation_.clearOthers = true; break;
        case Option::Bytes: invocation_.bytes = true; break;
        }
    }

    std::variant<Invocation, UsageError> finish()
    {
        // Comes before the other checks, so that "cut --help" works without any names. A mistake
        // found while reading the arguments, such as an unknown option, is still reported instead
        // of the help.
        if (invocation_.help || invocation_.version)
            return invocation_;
        // The checks below read through command_, so a missing command must be refused first.
        if (!command_)
            return UsageError{"no command given"};
        // The count has to be checked before the operands are looked at: the test of the cut
        // position reads operand 1, and relies on the table asking for at least two names for cut.
        const std::size_t count = invocation_.operands.size();
        if (count < command_->minOperands)
            return UsageError{"too few names for " + std::string(command_->name), invocation_.command};
        if (count > command_->maxOperands)
            return UsageError{"too many names for " + std::string(command_->name), invocation_.command};
        // An empty name would stand for the folder one stands in.
        if (std::find(invocation_.operands.begin(), invocation_.operands.end(), std::string()) != invocation_.operands.end())
            return UsageError{"an empty name is no file or folder", invocation_.command};
        if (invocation_.command == Command::Cut && !readablePosition(invocation_.operands[1]))
            return UsageError{malformedPosition(invocation_.operands[1]), invocation_.command};
        // Checked at the end because the two options may come in either order, and --adjust may
        // have set one of them.
        if (invocation_.gapless && invocation_.bytes)
            return UsageError{texts::gaplessOrBytes(invocation_.adjust), invocation_.command};
        // This runs for every command, also those that take no mark, so the value an invocation
        // starts with must be one of these two.
        if (invocation_.mark != ExclMark && invocation_.mark != ExclExclsMark)
            return UsageError{"--mark is '!' or '!!s'", invocation_.command};
        // --previous keeps what --clear-others clears: one of them is a slip.
        if (invocation_.previous && invocation_.clearOthers)
            return UsageError{"--previous and --clear-others do not go together", invocation_.command};
        // A year that was not given is not checked. An empty one was given on purpose and passes.
        if (invocation_.year && !isYear(*invocation_.year))
            return UsageError{"'" + *invocation_.year + "' is not a year: give four digits, as 2019, or '' to clear it",
                              invocation_.command};
        // "--output=" gets here with an empty value, which outputBaseName would otherwise hand on
        // as the base name.
        if (invocation_.output && invocation_.output->empty())
            return UsageError{"--output needs a name", invocation_.command};
        return invocation_;
    }

    // A reference, so the caller's vector must outlive the parser; parseArguments uses both within
    // one expression.
    const std::vector<std::string>& arguments_;
    // A member and not a local of parse(), because take() moves it on when an option's value is
    // the next argument.
    std::size_t index_ = 0;
    Invocation invocation_;
    const CommandEntry* command_ = nullptr;
    // Points to entries of the option table, which must stay in place until the command has been
    // read.
    std::vector<const OptionEntry*> early_;
    UsageError error_;
};

}  // namespace

std::variant<Invocation, UsageError> parseArguments(const std::vector<std::string>& arguments)
{
    return Parser(arguments).parse();
}

std::string commandName(Command command)
{
    // A command without a table entry, as when none was recognised, gives an empty name.
    const CommandEntry* entry = findCommand(command);
    return entry ? std::string(entry->name) : std::string();
}

std::string malformedPosition(const std::string& typed)
{
    return "'" + typed + "' is not a cut position: give minutes and seconds, as 1:05, 1:05.250 or 1:05,000";
}

}  // namespace kelbrin::cli
