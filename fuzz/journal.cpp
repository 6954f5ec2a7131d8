// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A journal is a file of a folder that others may write: parsing any bytes
// ends, names never lead out of the folder, and what is read is rendered
// back into a journal that reads the same.
#include "files/journalrecord.h"
#include "files/pathpieces.h"
#include "fuzzfile.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<kelbrin::JournalRecord> record = kelbrin::parseJournal(bytes);
    if (!record)
        return 0;
    for (const kelbrin::JournalRecord::Growth& growth : record->growths)
        fuzz::check(kelbrin::isNameInFolder(growth.name), "a growth's name is one of the folder");
    for (const kelbrin::Overwrite& overwrite : record->overwrites)
        fuzz::check(kelbrin::isNameInFolder(overwrite.name), "an overwrite's name is one of the folder");
    const std::string rendered = kelbrin::renderJournal(*record);
    const std::optional<kelbrin::JournalRecord> again = kelbrin::parseJournal(rendered);
    fuzz::check(again.has_value(), "a rendered journal reads back");
    fuzz::check(kelbrin::renderJournal(*again) == rendered, "and reads back the same");
    return 0;
}
