#include "files/temporaryname.h"

#include <charconv>

namespace kelbrin {

namespace {

// Host names hold up to 253 characters; a hidden name must leave room for
// the process number and the rest within the 255 bytes a name may have.
constexpr std::size_t LongestComputerPart = 64;
constexpr char NameEnd = '-';
constexpr char Replacement = '_';

bool isKeptCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ComputerSeparator;
}

}  // namespace

std::string computerNamePart(std::string_view name)
{
    std::string part(name.substr(0, LongestComputerPart));
    for (char& c : part)
        if (!isKeptCharacter(c))
            c = Replacement;
    // A computer without a name still needs a part that is not empty, or its
    // names would read as made before computers were named.
    return part.empty() ? std::string(1, Replacement) : part;
}

const std::string& thisComputer()
{
    static const std::string part = computerNamePart(computerName());
    return part;
}

std::string temporaryNameStart(std::uint64_t process) { return temporaryNameStart(process, thisComputer()); }

std::string temporaryNameStart(std::uint64_t process, std::string_view computer)
{
    return std::string(TemporaryNamePrefix) + std::to_string(process) + ComputerSeparator + std::string(computer)
         + NameEnd;
}

std::optional<TemporaryName> parseTemporaryName(std::string_view name)
{
    if (!name.starts_with(TemporaryNamePrefix))
        return std::nullopt;
    name.remove_prefix(TemporaryNamePrefix.size());
    TemporaryName parsed;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), parsed.process);
    if (error != std::errc() || end == name.data() || end == name.data() + name.size())
        return std::nullopt;
    name.remove_prefix(static_cast<std::size_t>(end - name.data()));
    if (name.front() == ComputerSeparator) {
        const auto computerEnd = name.find(NameEnd);
        if (computerEnd == std::string_view::npos || computerEnd == 1)
            return std::nullopt;
        parsed.computer = std::string(name.substr(1, computerEnd - 1));
        name.remove_prefix(computerEnd);
    }
    if (name.front() != NameEnd)
        return std::nullopt;
    name.remove_prefix(1);
    parsed.keptAside = name.starts_with(KeptAsideMark);
    parsed.intentRecord = name.starts_with(IntentRecordMark);
    return parsed;
}

}  // namespace kelbrin
