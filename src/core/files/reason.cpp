// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/reason.h"

#include <array>
#include <cstddef>

namespace kelbrin {

namespace {

// The code stands beside the words only so that inEnumOrder() can check the row's place;
// wordsFor() finds a row by index.
struct ReasonWords {
    Reason code;
    std::string_view words;
};

// In the order of the enum, which the check below holds it to.
constexpr std::array<ReasonWords, static_cast<std::size_t>(Reason::Count)> Table{{
    {Reason::None, ""},
    {Reason::NoSuchFile, "no such file or folder"},
    {Reason::NoPermission, "no permission"},
    {Reason::ReadOnlyDisk, "read-only disk"},
    {Reason::DiskFull, "disk full"},
    {Reason::FolderHasTheName, "a folder has that name"},
    {Reason::NameTooLong, "name too long"},
    {Reason::NotAValidName, "not a valid name"},
    {Reason::DiskError, "disk error"},
    {Reason::InUse, "in use"},
    {Reason::TooManyOpenFiles, "too many open files"},
    {Reason::FileTooLarge, "file too large"},
    {Reason::Exists, "exists"},
    {Reason::ReadOnly, "read-only"},
    {Reason::NotAFile, "not a file"},
    {Reason::NotAFolder, "not a folder"},
    {Reason::NoNameLeft, "no name would be left"},
    {Reason::ForbiddenCharacter, "a file name cannot hold"},
    {Reason::ControlCharacter, "a file name cannot hold control characters"},
    {Reason::ChangedSinceListed, "changed since it was listed"},
    {Reason::SystemText, ""},
}};

// Row 4, for example, must hold DiskFull, whose value is 4. A row left out would leave a
// zero-filled one at the end, which reads as None and fails here too.
constexpr bool inEnumOrder()
{
    for (std::size_t n = 0; n < Table.size(); ++n)
        if (static_cast<std::size_t>(Table[n].code) != n)
            return false;
    return true;
}
static_assert(inEnumOrder(), "the table of reasons follows the enum");

}  // namespace

// Count or a value beyond it gives an empty view; the words are literals, so the view stays valid.
std::string_view wordsFor(Reason code)
{
    const auto index = static_cast<std::size_t>(code);
    return index < Table.size() ? Table[index].words : std::string_view();
}

FailureReason FailureReason::exists(std::string_view name)
{
    FailureReason reason(Reason::Exists);
    // The constructor has already put in the table's words, so a.txt gives "a.txt exists".
    reason.words = std::string(name) + " " + reason.words;
    return reason;
}

FailureReason FailureReason::forbiddenCharacter(char character)
{
    // A quotation mark is shown between apostrophes, so that it stands out.
    const char quote = character == '"' ? '\'' : '"';
    FailureReason reason(Reason::ForbiddenCharacter);
    // The std::string comes first so that the characters are appended; a bare literal plus a char
    // would move a pointer instead.
    reason.words += std::string(" ") + quote + character + quote;
    return reason;
}

FailureReason FailureReason::systemText(std::string text)
{
    FailureReason reason(Reason::SystemText);
    // The table's words for this code are empty, so the given text is all there is; without any,
    // empty() holds.
    reason.words = std::move(text);
    return reason;
}

}  // namespace kelbrin
