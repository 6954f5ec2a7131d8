// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "folderstate.h"

#include "sha256.h"

#include <fstream>
#include <iterator>
#include <set>

namespace kelbrin::test {

namespace {

// Judges what an operation left in a folder, and breaks one chosen file call while it runs. A
// snapshot maps each file's relative path to its size, digest and permissions; invariantViolations
// compares the snapshots before, expected and after, together with the report given to the user.
// FaultInjection puts countAndBreak on the global hook and shares one plan with it, so only one
// may live at a time.
std::string digestOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return sha256Hex(std::as_bytes(std::span(text.data(), text.size())));
}

const FileState* find(const FolderSnapshot& snapshot, const std::string& name)
{
    const auto found = snapshot.find(name);
    return found == snapshot.end() ? nullptr : &found->second;
}

// Missing on both sides counts as the same, so a deletion that was meant and made is as meant.
bool sameState(const FileState* a, const FileState* b)
{
    return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && *a == *b);
}

bool mentions(const std::vector<std::string>& report, const std::string& name)
{
    for (const std::string& line : report)
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

// failAt counts from 0. With -1 no call matches, and the run only records how many calls there are
// and in what order.
struct Plan {
    int failAt = -1;
    faults::Effect effect = faults::Effect::None;
    int calls = 0;
    bool fired = false;
    faults::Call broken = faults::Call::Count;
    std::vector<faults::Call> sequence;
};
Plan plan;

faults::Effect countAndBreak(faults::Call call)
{
    plan.sequence.push_back(call);
    // Compared before counting up: failAt 2 breaks the third call, and the calls after it go
    // through again.
    if (plan.calls++ != plan.failAt)
        return faults::Effect::None;
    plan.fired = true;
    plan.broken = call;
    return plan.effect;
}

}  // namespace

// Names are relative to the root, so snapshots of different roots can be compared. Folders get no
// entry of their own, so an empty one leaves no trace.
FolderSnapshot snapshot(const std::filesystem::path& root)
{
    FolderSnapshot result;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        // Doesn't follow links: a link is recorded by its target's path, even where the target is
        // missing.
        const auto status = entry.symlink_status();
        if (std::filesystem::is_symlink(status)) {
            result[name] = {0, "-> " + std::filesystem::read_symlink(entry.path()).string(), status.permissions()};
        } else if (std::filesystem::is_regular_file(status)) {
            result[name] = {std::filesystem::file_size(entry.path()), digestOf(entry.path()), status.permissions()};
        }
    }
    return result;
}

bool isTemporaryName(const std::string& relativePath)
{
    return std::filesystem::path(relativePath).filename().string().starts_with(".kelbrin-");
}

std::vector<std::string> invariantViolations(const Expectation& expectation, const FolderSnapshot& after,
                                             const std::vector<std::string>& report)
{
    std::vector<std::string> problems;
    // The names of all three snapshots together, so that a file that vanished or appeared unasked
    // is judged too.
    std::set<std::string> names;
    for (const auto* snapshot : {&expectation.before, &expectation.expected, &after})
        for (const auto& [name, state] : *snapshot)
            names.insert(name);

    std::set<std::string> madeAsMeant;
    for (const std::string& name : names) {
        const FileState* now = find(after, name);
        const FileState* was = find(expectation.before, name);
        const FileState* meant = find(expectation.expected, name);
        // Only a temporary file that is new counts as left over; one that was there before is
        // judged like other files.
        if (isTemporaryName(name) && now != nullptr && was == nullptr) {
            if (!expectation.allowTemporaryLeft)
                problems.push_back("temporary file left: " + name);
            continue;
        }
        const bool unchanged = sameState(now, was);
        const bool asMeant = sameState(now, meant);
        // Only real changes are entered. A name that was meant to stay as it was never counts as
        // made, so a group in allOrNothing should list only names that change.
        if (asMeant && !unchanged)
            madeAsMeant.insert(name);
        if (!unchanged && !asMeant) {
            problems.push_back(name + " is neither as it was nor as meant");
            continue;
        }
        if (asMeant)
            continue;
        // As it was though the command meant to change it: the user must hear of it.
        const std::string fileName = std::filesystem::path(name).filename().string();
        bool told = mentions(report, fileName);
        // The report may speak of the file under another name; one alias found is enough. The keys
        // are bare file names, without their folder.
        if (const auto aliases = expectation.reportedAs.find(fileName); aliases != expectation.reportedAs.end())
            for (const std::string& alias : aliases->second)
                told = told || mentions(report, alias);
        if (!told)
            problems.push_back(name + " was not made and nothing says so");
    }
    for (const auto& group : expectation.allOrNothing) {
        std::size_t made = 0;
        for (const std::string& name : group)
            made += madeAsMeant.count(name);
        // With two names and one made, 1 is neither 0 nor 2, and the group is reported. An empty
        // group has made at 0, so front() isn't reached.
        if (made != 0 && made != group.size())
            problems.push_back("only part of " + group.front() + " and its fellows was made");
    }
    return problems;
}

FaultInjection::FaultInjection(int failAt, faults::Effect effect)
{
    // The plan is complete before the hook is set, so the first call counted is number 0 of this
    // run.
    plan = Plan{};
    plan.failAt = failAt;
    plan.effect = effect;
    faults::hook = &countAndBreak;
}

FaultInjection::~FaultInjection() { faults::hook = nullptr; }

int FaultInjection::calls() const { return plan.calls; }
bool FaultInjection::fired() const { return plan.fired; }
faults::Call FaultInjection::brokenCall() const { return plan.broken; }
const std::vector<faults::Call>& FaultInjection::sequence() const { return plan.sequence; }

const char* callName(faults::Call call)
{
    // Indexed by the value of faults::Call, so the names must keep the order of that enumeration.
    // A value past the end gives "none".
    static constexpr const char* Names[] = {"open", "read",   "write",  "seek",      "size",
                                            "resize", "close", "rename", "remove", "create temporary", "link",
                                            "flush", "no-replace rename", "create unnamed", "open folder"};
    const auto index = static_cast<std::size_t>(call);
    return index < std::size(Names) ? Names[index] : "none";
}

}  // namespace kelbrin::test
