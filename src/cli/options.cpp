#include "cli/options.h"

#include "cli/commandtable.h"
#include "cli/cutposition_text.h"
#include "commands/editor/cutposition.h"
#include "commands/rename/removesuffix.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelbrin::cli {

namespace {

const OptionSpec* findLong(std::string_view name)
{
    const auto options = optionTable();
    const auto it = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.longName == name; });
    return it == options.end() ? nullptr : &*it;
}

const OptionSpec* findShort(char name)
{
    const auto options = optionTable();
    const auto it = std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) { return o.shortName == name; });
    return it == options.end() ? nullptr : &*it;
}

bool allowed(Option option, const CommandSpec* command)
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

std::string shownName(const OptionSpec& spec) { return "--" + std::string(spec.longName); }

bool readablePosition(const std::string& typed) { return parseCutPosition(editorCutPosition(typed)).has_value(); }

class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    std::variant<Invocation, UsageError> parse()
    {
        bool optionsEnd = false;
        for (index_ = 0; index_ < arguments_.size(); ++index_) {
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
        error_ = UsageError{std::move(text), invocation_.command};
        return false;
    }

    bool takeCommand(const std::string& name)
    {
        const auto& specs = commandTable();
        const auto it = std::find_if(specs.begin(), specs.end(), [&](const CommandSpec& c) { return c.name == name; });
        if (it == specs.end())
            return fail("unknown command '" + name + "'");
        command_ = &*it;
        invocation_.command = it->command;
        // Options given before the command must also belong to it.
        for (const OptionSpec* early : early_)
            if (!allowed(early->option, command_))
                return fail(shownName(*early) + " does not go with " + name);
        return true;
    }

    bool takeLong(const std::string& text)
    {
        const auto equals = text.find('=');
        const std::string name = text.substr(0, equals);
        const OptionSpec* spec = findLong(name);
        if (!spec)
            return fail("unknown option --" + name);
        if (equals != std::string::npos) {
            if (!spec->takesValue())
                return fail("--" + name + " takes no value");
            return take(*spec, text.substr(equals + 1));
        }
        return take(*spec, std::nullopt);
    }

    bool takeShorts(const std::string& letters)
    {
        for (std::size_t i = 0; i < letters.size(); ++i) {
            const OptionSpec* spec = findShort(letters[i]);
            if (!spec)
                return fail(std::string("unknown option -") + letters[i]);
            if (spec->takesValue()) {
                // "-oName" or "-o Name".
                if (i + 1 < letters.size())
                    return take(*spec, letters.substr(i + 1));
                return take(*spec, std::nullopt);
            }
            if (!take(*spec, std::nullopt))
                return false;
        }
        return true;
    }

    bool take(const OptionSpec& spec, std::optional<std::string> value)
    {
        if (spec.takesValue() && !value) {
            if (index_ + 1 >= arguments_.size())
                return fail(shownName(spec) + " needs a value");
            value = arguments_[++index_];
        }
        if (command_ && !allowed(spec.option, command_))
            return fail(shownName(spec) + " does not go with " + std::string(command_->name));
        if (!command_) {
            if (!allowed(spec.option, nullptr) && !mayComeFirst(spec.option))
                return fail(shownName(spec) + " goes after a command");
            early_.push_back(&spec);
        }
        set(spec.option, value.value_or(std::string()));
        return true;
    }

    void set(Option option, const std::string& value)
    {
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
        case Option::Adjust: invocation_.adjust = true; break;
        case Option::AddId3v2: invocation_.addId3v2 = true; break;
        case Option::Json: invocation_.json = true; break;
        case Option::Gapless: invocation_.gapless = true; break;
        case Option::Mp3: invocation_.mp3 = true; break;
        }
    }

    std::variant<Invocation, UsageError> finish()
    {
        if (invocation_.help || invocation_.version)
            return invocation_;
        if (!command_)
            return UsageError{"no command given"};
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
        if (invocation_.mark != ExclMark && invocation_.mark != ExclExclsMark)
            return UsageError{"--mark is '!' or '!!s'", invocation_.command};
        // As in the window, where NoName can only be checked together with Previous.
        if (invocation_.keepTitle && !invocation_.previous)
            return UsageError{"--keep-title goes with --previous", invocation_.command};
        if (invocation_.output && invocation_.output->empty())
            return UsageError{"--output needs a name", invocation_.command};
        return invocation_;
    }

    const std::vector<std::string>& arguments_;
    std::size_t index_ = 0;
    Invocation invocation_;
    const CommandSpec* command_ = nullptr;
    std::vector<const OptionSpec*> early_;
    UsageError error_;
};

}  // namespace

std::variant<Invocation, UsageError> parseArguments(const std::vector<std::string>& arguments)
{
    return Parser(arguments).parse();
}

std::string commandName(Command command)
{
    const CommandSpec* spec = findCommand(command);
    return spec ? std::string(spec->name) : std::string();
}

std::string malformedPosition(const std::string& typed)
{
    return "'" + typed + "' is not a cut position: give minutes and seconds, as 1:05, 1:05.250 or 1:05,000";
}

}  // namespace kelbrin::cli
