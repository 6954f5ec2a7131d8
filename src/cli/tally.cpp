#include "cli/tally.h"

namespace kelbrin::cli {

std::string Tally::summary(bool dryRun) const
{
    std::string line = dryRun ? "Dry run, nothing changed: would be " : "";
    line += std::to_string(done) + " done, " + std::to_string(refused) + " refused, " + std::to_string(failed)
        + " failed";
    if (cancelled)
        line += ", cancelled";
    return line;
}

int Tally::exitCode() const
{
    if (cancelled)
        return ExitInterrupted;
    return refused + failed > 0 ? ExitSomeNotDone : ExitAllDone;
}

}  // namespace kelbrin::cli
