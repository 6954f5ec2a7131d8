// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/worklist.h"

#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/folderlisting.h"
#include "files/openfolder.h"
#include "files/recovery.h"
#include "files/temporaryname.h"
#include "frontend/filefilters.h"
#include "texts/messages.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace kelbrin::cli {

namespace {

// The folder as the window would hold it after opening it.
std::filesystem::path openedFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path given = folder.empty() ? std::filesystem::path(".") : folder;
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(given, error);
    if (!error)
        return canonical;
    // Below a folder whose whole path is longer than the system takes, only
    // the way from where the user stands still leads there.
    if (error == std::errc::filename_too_long)
        return given;
    return std::filesystem::absolute(given, error).lexically_normal();
}

// Where the user stands as their shell shows it: $PWD keeps the links they
// went through, where it still names the folder they are in.
std::filesystem::path workingFolderAsSeen()
{
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    const char* pwd = std::getenv("PWD");
    if (!pwd || !*pwd)
        return current;
    const std::filesystem::path seen(pwd);
    std::error_code notSame;
    if (seen.is_absolute() && std::filesystem::equivalent(seen, current, notSame) && !notSame)
        return seen;
    return current;
}

// The folder as the user reaches it, links not resolved (see FolderWork::named).
std::filesystem::path namedFolder(const std::filesystem::path& folder)
{
    const std::filesystem::path given = folder.empty() ? std::filesystem::path(".") : folder;
    std::filesystem::path whole = (given.is_absolute() ? given : workingFolderAsSeen() / given).lexically_normal();
    if (!whole.has_filename() && whole != whole.root_path())
        whole = whole.parent_path();
    return whole;
}

bool isFolder(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Empty when `path` is a file to work on (through a link too).
std::string whyNotAFile(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return reasonForError(error.value()).words;
    if (!std::filesystem::exists(status))
        return std::string(wordsFor(Reason::NoSuchFile));
    if (!std::filesystem::is_regular_file(status))
        return std::string(wordsFor(Reason::NotAFile));
    return {};
}

std::string joined(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder + name;
    return folder + "/" + name;
}

// The lines of what listing a folder met and could not open: the folder
// itself, or names in it. A folder or file that cannot be opened is said,
// never passed over.
void addCannotOpen(FolderWork& here, const FolderListing& listing)
{
    if (!listing.failure.empty())
        here.cannotOpen.push_back(messages::withReason(messages::cannotOpen(here.shown), listing.failure));
    for (const FolderListing::Unreadable& entry : listing.unreadable)
        here.cannotOpen.push_back(messages::withReason(messages::cannotOpen(entry.name), entry.reason));
}

// Where the listing met what an interrupted run left, the folder is
// recovered and listed again, so that the command sees it as recovery left
// it. True when it was.
template <typename List>
bool recoverAndList(Recovery recovery, const std::filesystem::path& folder, FolderListing& files,
                    std::vector<std::string>& recovered, List list)
{
    if (recovery == Recovery::Foretold && std::any_of(files.leftovers.begin(), files.leftovers.end(),
                                                   [](const std::string& name) { return isJournalName(name); }))
        recovered = {std::string(messages::WouldPutRightFirst)};
    if (recovery != Recovery::First || files.leftovers.empty())
        return false;
    recovered = messages::recoveryLines(recoverFolder(folder));
    list();
    return true;
}

// A folder named without -r: its files as the window lists them, links to
// files among them, which are followed.
void addFolder(std::vector<FolderWork>& work, const std::filesystem::path& path, const std::string& shown,
               std::string_view mask, Recovery recovery)
{
    const std::filesystem::path folder = openedFolder(path);
    FolderListing listing = listFolder(folder, mask);
    std::vector<std::string> recovered;
    recoverAndList(recovery, folder, listing, recovered, [&] { listing = listFolder(folder, mask); });
    FolderWork here{folder, shown, std::move(listing.names)};
    here.named = namedFolder(path);
    here.recovered = std::move(recovered);
    addCannotOpen(here, listing);
    if (!here.empty())
        work.push_back(std::move(here));
}

void addUnopened(std::vector<FolderWork>& work, const std::filesystem::path& folder, const std::string& shown,
                 const FailureReason& reason)
{
    FolderWork here{folder, shown, {}};
    here.cannotOpen.push_back(messages::withReason(messages::cannotOpen(shown), reason));
    work.push_back(std::move(here));
}

// The walk holds the folders open from the one named down to the one it
// lists, but no more than this many: deeper down, each folder is let go
// while the walk is below it, and opened again from there on the way back,
// as long as it is still the folder it let go.
constexpr std::size_t MostFoldersHeld = 16;

// Lists `here`, then walks into each folder below it, opened relative to it
// and never through a link: a link to a folder may lead back up the tree, or
// to files that are another user's, and a folder swapped for one after the
// listing is not entered.
void walkFolder(std::vector<FolderWork>& work, OpenFolder& here, const std::string& shown, std::string_view mask,
                std::size_t depth, const std::filesystem::path& named, const std::string& belowGiven,
                Recovery recovery)
{
    WalkedFolder listing = listWalkedFolder(here, mask);
    std::vector<std::string> recovered;
    recoverAndList(recovery, here.path(), listing.files, recovered, [&] { listing = listWalkedFolder(here, mask); });
    FolderWork found{here.path(), shown, std::move(listing.files.names)};
    found.named = named;
    found.belowGiven = belowGiven;
    found.linksNotFollowed = std::move(listing.linksToFiles);
    found.linksNotFollowed.insert(found.linksNotFollowed.end(), listing.linksToFolders.begin(),
                                  listing.linksToFolders.end());
    found.listed = std::move(listing.listed);
    found.recovered = std::move(recovered);
    addCannotOpen(found, listing.files);
    if (!found.empty())
        work.push_back(std::move(found));
    if (!listing.files.failure.empty())
        return;
    const FileIdentity identity = here.identity();
    const std::filesystem::path path = here.path();
    for (const FolderEntry& subfolder : listing.subfolders) {
        const std::string shownBelow = joined(shown, utf8FromPath(subfolder.name));
        FailureReason failure;
        OpenFolder below = here.below(subfolder, failure);
        if (!below.isOpen()) {
            addUnopened(work, path / subfolder.name, shownBelow, failure);
            continue;
        }
        const bool letGo = depth + 1 >= MostFoldersHeld;
        if (letGo)
            here.close();
        walkFolder(work, below, shownBelow, mask, depth + 1, named / subfolder.name,
                   joined(belowGiven, utf8FromPath(subfolder.name)), recovery);
        if (letGo) {
            here = below.parent(identity, failure);
            if (!here.isOpen()) {
                addUnopened(work, path, shown, failure);
                return;
            }
        }
    }
}

void walkTree(std::vector<FolderWork>& work, const std::filesystem::path& path, const std::string& shown,
              std::string_view mask, Recovery recovery)
{
    const std::filesystem::path folder = openedFolder(path);
    FailureReason failure;
    OpenFolder top = OpenFolder::open(folder, failure);
    if (!top.isOpen()) {
        addUnopened(work, folder, shown, failure);
        return;
    }
    walkFolder(work, top, shown, mask, 0, namedFolder(path), {}, recovery);
}

// Files named one by one keep the order of the window's list: its order for
// the names it lists, after them the others as given.
void sortAsListed(FolderWork& work, Recovery recovery)
{
    FolderListing listing = listFolder(work.folder, filters::AllFiles.mask);
    recoverAndList(recovery, work.folder, listing, work.recovered,
                   [&] { listing = listFolder(work.folder, filters::AllFiles.mask); });
    const std::vector<std::string>& listed = listing.names;
    const auto place = [&listed](const std::string& name) {
        return static_cast<std::size_t>(std::find(listed.begin(), listed.end(), name) - listed.begin());
    };
    std::stable_sort(work.names.begin(), work.names.end(),
                     [&place](const std::string& a, const std::string& b) { return place(a) < place(b); });
}

}  // namespace

std::filesystem::path operandPath(const std::string& operand) { return pathFromUtf8(operand); }

std::vector<FolderWork> gatherWork(const std::vector<std::string>& operands, std::string_view mask, bool recursive,
                                   Recovery recovery)
{
    std::vector<FolderWork> work;
    // Where the files given for each folder are gathered.
    std::map<std::filesystem::path, std::size_t> fileGroups;
    for (const std::string& operand : operands) {
        const std::filesystem::path path = operandPath(operand);
        if (isFolder(path)) {
            if (recursive)
                walkTree(work, path, operand, mask, recovery);
            else
                addFolder(work, path, operand, mask, recovery);
            continue;
        }
        const std::filesystem::path folder = openedFolder(path.parent_path());
        const std::string name = utf8FromPath(path.filename());
        auto [group, added] = fileGroups.try_emplace(folder, work.size());
        if (added) {
            const std::string shownFolder = utf8FromPath(path.parent_path());
            work.push_back({folder, shownFolder.empty() ? "." : shownFolder, {}});
            work.back().named = namedFolder(path.parent_path());
        }
        FolderWork& here = work[group->second];
        // Said as the user gave it, so that they know which name it was.
        if (const std::string whyNot = whyNotAFile(path); !whyNot.empty()) {
            here.cannotOpen.push_back(messages::withReason(messages::cannotOpen(operand), whyNot));
            continue;
        }
        if (std::find(here.names.begin(), here.names.end(), name) == here.names.end())
            here.names.push_back(name);
    }
    for (auto& [folder, index] : fileGroups)
        sortAsListed(work[index], recovery);
    return work;
}

FailureReason whyNotWorkIn(const FolderWork& work)
{
    if (!work.listed)
        return {};
    clearSystemFailure();
    const std::optional<FileIdentity> now = identityOfName(work.folder);
    if (!now)
        return systemFailureReason();
    return *now == work.listed->folder ? FailureReason() : FailureReason(Reason::ChangedSinceListed);
}

int countFiles(const std::vector<FolderWork>& work)
{
    std::size_t count = 0;
    for (const FolderWork& folder : work)
        count += folder.names.size();
    return static_cast<int>(count);
}

}  // namespace kelbrin::cli

namespace kelbrin::cli {

std::int64_t totalBytes(const std::vector<FolderWork>& work)
{
    std::int64_t bytes = 0;
    for (const FolderWork& folder : work) {
        for (const std::string& name : folder.names) {
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(folder.folder / pathFromUtf8(name), error);
            if (!error)
                bytes += static_cast<std::int64_t>(size);
        }
    }
    return bytes;
}

std::optional<std::string> pathBelowGiven(const FolderWork& work, const std::string& name)
{
    if (!work.belowGiven)
        return std::nullopt;
    return joined(*work.belowGiven, name);
}

std::string shownPath(const FolderWork& work, const std::string& name)
{
    return work.shown == "." ? name : joined(work.shown, name);
}

}  // namespace kelbrin::cli
