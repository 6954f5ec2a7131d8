// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/batchframe.h"
#include "batch/fileoutcome.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace kelbrin {

// The marks that the two Remove commands take off the end of a base name,
// compared exactly ("!!S" is no mark).
inline constexpr std::string_view ExclMark = "!";
inline constexpr std::string_view ExclExclsMark = "!!s";

// The name without one `mark` at the end of its base name (the extension
// stays as it is); the name itself when its base name carries no mark.
std::string withoutSuffix(std::string_view fileName, std::string_view mark);

// What Remove ! would do with the file `name` of `folder`: the new name, or
// the outcome that it stays as it is (unchanged, or refused with the reason).
// The dry run shows it; the real run carries it out. A name a walk `listed`
// is renamed only while it names the file listed.
struct SuffixRemovalPlan {
    FileOutcome outcome;  // done when the file is to be renamed
    std::filesystem::path oldPath;
    std::filesystem::path newPath;
    std::string newName;

    bool renames() const { return outcome.kind == FileOutcome::Kind::Done && !newName.empty(); }
};
SuffixRemovalPlan planSuffixRemoval(const std::filesystem::path& folder, const std::string& name,
                                    std::string_view mark, const Listed& listed = {});

// Renames the file `name` of `folder` to its name without `mark`. A file of
// that name already there is never replaced. A name without the mark is
// left alone.
FileOutcome removeSuffix(const std::filesystem::path& folder, const std::string& name, std::string_view mark,
                         const Listed& listed = {});

// The Remove ! and Remove !!s commands over the file list's selection.
BatchResult runRemoveExcl(BatchContext& context);
BatchResult runRemoveExclExcls(BatchContext& context);

}  // namespace kelbrin
