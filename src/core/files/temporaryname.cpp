// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/temporaryname.h"

#include "files/digest.h"

#include <charconv>

namespace kelbrin {

namespace {

// Host names hold up to 253 characters; a hidden name must leave room for
// the process number, its start and the rest within the 255 bytes a name
// may have.
constexpr std::size_t LongestComputerPart = 64;
constexpr std::size_t IdentityDigits = 8;
constexpr std::size_t StartDigits = 12;
constexpr char NameEnd = '-';
constexpr char Replacement = '_';

bool isKeptCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ComputerSeparator;
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

const std::string& thisHost()
{
    static const std::string part = computerNamePart(computerName());
    return part;
}

// This process's start part, read again only where the number changed (a
// process that forks must not hand its start on).
const std::string& ownStartPart()
{
    thread_local std::uint64_t process = 0;
    thread_local std::string part;
    if (const std::uint64_t now = currentProcess(); now != process) {
        part = startPart(processStart(now));
        process = now;
    }
    return part;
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

std::string computerPart(std::string_view name, std::string_view identity)
{
    std::string part = computerNamePart(name);
    if (!identity.empty())
        part += IdentitySeparator + shortDigestText(digestOf(identity), IdentityDigits);
    return part;
}

const std::string& thisComputer()
{
    static const std::string part = computerPart(computerName(), computerIdentity());
    return part;
}

std::string startPart(std::string_view processStart)
{
    return processStart.empty() ? std::string() : shortDigestText(digestOf(processStart), StartDigits);
}

std::string temporaryNameStart(std::uint64_t process) { return temporaryNameStart(process, thisComputer()); }

std::string temporaryNameStart(std::uint64_t process, std::string_view computer)
{
    const std::string start = process == currentProcess() ? ownStartPart() : startPart(processStart(process));
    std::string name = std::string(TemporaryNamePrefix) + std::to_string(process);
    if (!start.empty())
        name += StartSeparator + start;
    return name + ComputerSeparator + std::string(computer) + NameEnd;
}

bool TemporaryName::madeHere() const
{
    if (computer.empty() || computer == thisComputer())
        return true;
    // Where this computer has no identity, thisComputer() is its name alone.
    return computer.find(IdentitySeparator) == std::string::npos && computer == thisHost();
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
    if (name.front() == StartSeparator) {
        std::size_t length = 1;
        while (length < name.size() && isHexDigit(name[length]))
            ++length;
        if (length == 1 || length == name.size())
            return std::nullopt;
        parsed.start = std::string(name.substr(1, length - 1));
        name.remove_prefix(length);
    }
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
    parsed.journal = name.starts_with(JournalMark) || name.starts_with(IntentRecordMark)
                  || name.starts_with(OverwriteRecordMark);
    return parsed;
}

bool isJournalName(std::string_view name)
{
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    return parsed && parsed->journal;
}

}  // namespace kelbrin
