// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/tally.h"

namespace kelbrin::cli {

namespace {

// Turns the counts of a run into its closing line and its exit code.
constexpr std::size_t DigitsPerGroup = 3;

}  // namespace

std::string countText(int count)
{
    std::string digits = std::to_string(count < 0 ? -count : count);
    // Goes from the right, so that an insertion does not shift the places still to come: 1234567
    // gets a comma at 4, then at 1, and becomes 1,234,567.
    for (std::size_t at = digits.size(); at > DigitsPerGroup; at -= DigitsPerGroup)
        digits.insert(at - DigitsPerGroup, ",");
    return count < 0 ? "-" + digits : digits;
}

std::string Tally::summary(std::string_view changedWord, bool dryRun) const
{
    std::string line = dryRun ? "Dry run, nothing changed: would be " : "";
    line += countText(changed) + " " + std::string(changedWord) + ", " + countText(unchanged) + " unchanged, "
        + countText(skipped) + " skipped, " + countText(failed) + " failed";
    if (cancelled)
        line += ", cancelled";
    return line;
}

int Tally::exitCode() const
{
    // An interrupt outranks failures: a cancelled run with failed files still answers
    // ExitInterrupted.
    if (cancelled)
        return ExitInterrupted;
    return failed > 0 ? ExitSomeNotDone : ExitAllDone;
}

}  // namespace kelbrin::cli
