#include "cli/options.h"

#include "commands/rename/removesuffix.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelbrin::cli {

namespace {

enum class Option {
    Help, Version, Recursive, DryRun, Quiet, Artist, Album, Year, Comment, Previous, KeepTitle, Mark, Output, Adjust,
};

struct OptionSpec {
    Option option;
    std::string_view longName;
    char shortName;  // 0: none
    bool takesValue;
};

constexpr std::array<OptionSpec, 14> Options{{
    {Option::Help, "help", 'h', false},
    {Option::Version, "version", 'V', false},
    {Option::Recursive, "recursive", 'r', false},
    {Option::DryRun, "dry-run", 'n', false},
    {Option::Quiet, "quiet", 'q', false},
    {Option::Artist, "artist", 0, true},
    {Option::Album, "album", 0, true},
    {Option::Year, "year", 0, true},
    {Option::Comment, "comment", 0, true},
    {Option::Previous, "previous", 0, false},
    {Option::KeepTitle, "keep-title", 0, false},
    {Option::Mark, "mark", 0, true},
    {Option::Output, "output", 'o', true},
    {Option::Adjust, "adjust", 0, false},
}};

struct CommandSpec {
    Command command;
    std::string_view name;
    std::vector<Option> options;  // besides --help, --quiet
    std::size_t minOperands;
    std::size_t maxOperands;
};

constexpr std::size_t Any = static_cast<std::size_t>(-1);

const std::vector<CommandSpec>& commands()
{
    static const std::vector<CommandSpec> specs{
        {Command::Convert, "convert", {Option::Recursive, Option::DryRun}, 1, Any},
        {Command::ToMp3, "to-mp3", {Option::Recursive, Option::DryRun}, 1, Any},
        {Command::Tag,
         "tag",
         {Option::Recursive, Option::DryRun, Option::Artist, Option::Album, Option::Year, Option::Comment,
          Option::Previous, Option::KeepTitle},
         1,
         Any},
        {Command::M3u, "m3u", {Option::Recursive, Option::DryRun, Option::Artist}, 1, Any},
        {Command::RemoveMark, "remove-mark", {Option::Recursive, Option::DryRun, Option::Mark}, 1, Any},
        {Command::Length, "length", {}, 1, Any},
        {Command::Cut, "cut", {Option::DryRun, Option::Output}, 2, 2},
        {Command::Join, "join", {Option::DryRun, Option::Output, Option::Adjust}, 2, 2},
    };
    return specs;
}

const OptionSpec* findLong(std::string_view name)
{
    const auto it = std::find_if(Options.begin(), Options.end(), [&](const OptionSpec& o) { return o.longName == name; });
    return it == Options.end() ? nullptr : &*it;
}

const OptionSpec* findShort(char name)
{
    const auto it = std::find_if(Options.begin(), Options.end(), [&](const OptionSpec& o) { return o.shortName == name; });
    return it == Options.end() ? nullptr : &*it;
}

bool allowed(Option option, const CommandSpec* command)
{
    if (option == Option::Help || option == Option::Quiet)
        return true;
    if (!command)
        return option == Option::Version;
    return std::find(command->options.begin(), command->options.end(), option) != command->options.end();
}

std::string shownName(const OptionSpec& spec) { return "--" + std::string(spec.longName); }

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
        const auto& specs = commands();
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
            if (!spec->takesValue)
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
            if (spec->takesValue) {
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
        if (spec.takesValue && !value) {
            if (index_ + 1 >= arguments_.size())
                return fail(shownName(spec) + " needs a value");
            value = arguments_[++index_];
        }
        if (command_ && !allowed(spec.option, command_))
            return fail(shownName(spec) + " does not go with " + std::string(command_->name));
        if (!command_) {
            if (!allowed(spec.option, nullptr) && spec.option != Option::Recursive && spec.option != Option::DryRun)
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
    for (const CommandSpec& spec : commands())
        if (spec.command == command)
            return std::string(spec.name);
    return {};
}

}  // namespace kelbrin::cli
