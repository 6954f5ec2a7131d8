// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs the built kelbrin-cli as its own process, as a shell or a script would.
namespace kelbrin::test {

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    // Standard error line by line.
    std::vector<std::string> errLines() const;
};

// Runs kelbrin-cli with `arguments` in the folder `workingFolder`; standard
// input is empty, standard output and error are pipes (no terminal).
CliRun runCli(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder);

// Runs kelbrin-cli as a person at a terminal sees it: standard output and
// error both go to one terminal, whose every byte lands in `out`.
CliRun runCliOnTerminal(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder);

// The program under test.
std::filesystem::path cliPath();

}  // namespace kelbrin::test
