// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/folderlisting.h"

#include "files/failurereason.h"
#include "files/filesystem.h"
#include "files/nameorder.h"
#include "files/pathpieces.h"
#include "files/temporaryname.h"

#include <algorithm>
#include <unordered_map>

namespace kelbrin {

namespace {

// Lists the entries of a folder, sorting them into visible files, leftovers of ended runs,
// subfolders and links. Names become UTF-8 before they are tested, and a leading dot is looked for
// before the mask, so a hidden name can only end up as a leftover. Most listings iterate over a
// path, while the walk reads its entries from a folder already held open and records the identity
// of each file. Leftovers are sorted by plain string comparison, the lists of visible files,
// folders and links by the installed name order.
constexpr char MaskSeparator = ';';
constexpr std::string_view AnyExtension = ".*";

bool matchesPattern(std::string_view name, std::string_view pattern)
{
    // Greedy wildcard match with one backtracking point for the last '*'.
    std::size_t n = 0, p = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // The star takes nothing at first. An earlier star can be forgotten, since this one
            // can take any characters that a longer run of the earlier one would have covered.
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // Lets the star take one more character and tries the rest of the pattern again. For
            // "a.b.mp3" and "*.mp3" the first dot matches, 'b' is not 'm', and the star grows
            // until it holds "a.b".
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up: stars that remain may stand for nothing, but any other character left
    // in the pattern means no match.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// As on the system these masks come from, a pattern that ends in ".*" also
// takes a name without any dot: "*.*" lists every file, "readme" included.
bool matchesPatternOrBareName(std::string_view name, std::string_view pattern)
{
    if (matchesPattern(name, pattern))
        return true;
    // For "readme" and "*.*" the first try fails for want of a dot, and this one matches against
    // "*".
    return pattern.ends_with(AnyExtension) && name.find('.') == std::string_view::npos
        && matchesPattern(name, pattern.substr(0, pattern.size() - AnyExtension.size()));
}

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

}  // namespace

bool matchesMask(std::string_view name, std::string_view mask)
{
    while (true) {
        const auto separator = mask.find(MaskSeparator);
        // At the last pattern `separator` is npos, and substr then takes the whole rest. An empty
        // pattern, as after a trailing ';', matches no name that has characters, so an empty mask
        // lists nothing.
        if (matchesPatternOrBareName(name, mask.substr(0, separator)))
            return true;
        if (separator == std::string_view::npos)
            return false;
        mask.remove_prefix(separator + 1);
    }
}

namespace {

// A hidden name that an ended run of this computer left, and that the next
// recovery of the folder takes up. Judged by its name and its process: a
// listing only reads. A file kept aside under its only name is the last
// copy of a user's file, which recovery leaves alone unless a journal names
// it; one that has a second name goes.
bool isLeftover(const std::filesystem::path& folder, const std::string& name)
{
    const std::optional<TemporaryName> parsed = parseTemporaryName(name);
    // The origin is tested before the process, because only a process of this computer can be
    // looked up here.
    if (!parsed || !parsed->madeHere() || !hasEnded(*parsed))
        return false;
    if (!parsed->keptAside)
        return true;
    std::error_code error;
    // A count above 1 means that another name still leads to the data. When the count cannot be
    // read, the file is treated as a last copy and not reported.
    const std::uintmax_t links = std::filesystem::hard_link_count(folder / pathFromUtf8(name), error);
    return !error && links > 1;
}

}  // namespace

FolderListing listFolder(const std::filesystem::path& folder, std::string_view mask)
{
    FolderListing listing;
    std::error_code error;
    // The error_code forms do not throw: a failed open or step ends the loop and leaves `error`
    // set for the test after it.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8FromPath(it->path().filename());
        if (isHidden(name)) {
            if (isLeftover(folder, name))
                listing.leftovers.push_back(std::move(name));
            continue;
        }
        if (!matchesMask(name, mask))
            continue;
        std::error_code typeError;
        // Follows links, so a link to a file is listed among the files here, unlike in
        // listWalkedFolder. A name that has vanished meanwhile is passed over in silence.
        if (it->is_regular_file(typeError))
            listing.names.push_back(std::move(name));
        else if (typeError && typeError != std::errc::no_such_file_or_directory)
            listing.unreadable.push_back({std::move(name), reasonForError(typeError.value())});
    }
    // Names found before the failure stay in the listing, so a caller must look at `failure` to
    // know whether it is complete.
    if (error)
        listing.failure = reasonForError(error.value());
    nameOrder().sort(listing.names);
    std::sort(listing.leftovers.begin(), listing.leftovers.end());
    return listing;
}

namespace {

// Said of a name whose kind cannot be told, unless it has simply gone.
bool isUnreadable(const FolderEntry& entry)
{
    return entry.error != 0 && reasonForError(entry.error).code != Reason::NoSuchFile;
}

}  // namespace

WalkedFolder listWalkedFolder(const OpenFolder& folder, std::string_view mask)
{
    WalkedFolder walked;
    walked.listed.folder = folder.identity();
    std::vector<FolderEntry> entries;
    folder.read(entries, walked.files.failure);
    std::vector<std::string> subfolderNames;
    // Holds the entries by name while only the names are sorted; the sorted names then fetch them.
    std::unordered_map<std::string, FolderEntry> subfolders;
    for (FolderEntry& entry : entries) {
        std::string name = utf8FromPath(entry.name);
        if (isHidden(name)) {
            if (isLeftover(folder.path(), name))
                walked.files.leftovers.push_back(std::move(name));
            continue;
        }
        // Folders, and links to them, are taken out before the mask is applied: "*.mp3" must not
        // keep a walk from entering a folder called "Albums".
        if (entry.kind == FolderEntry::Kind::Folder) {
            subfolderNames.push_back(name);
            subfolders.emplace(std::move(name), std::move(entry));
            continue;
        }
        if (entry.kind == FolderEntry::Kind::Link && entry.target == FolderEntry::Kind::Folder) {
            walked.linksToFolders.push_back(std::move(name));
            continue;
        }
        if (!matchesMask(name, mask))
            continue;
        if (entry.kind == FolderEntry::Kind::File) {
            // Copies the name, which the next line moves away.
            walked.listed.files.emplace(name, entry.identity);
            walked.files.names.push_back(std::move(name));
        } else if (entry.kind == FolderEntry::Kind::Link && entry.target == FolderEntry::Kind::File) {
            walked.linksToFiles.push_back(std::move(name));
        } else if (isUnreadable(entry)) {
            walked.files.unreadable.push_back({std::move(name), reasonForError(entry.error)});
        }
    }
    nameOrder().sort(walked.files.names);
    std::sort(walked.files.leftovers.begin(), walked.files.leftovers.end());
    nameOrder().sort(walked.linksToFiles);
    nameOrder().sort(subfolderNames);
    // Names within a folder are unique, so each entry is moved out of the map once.
    for (const std::string& name : subfolderNames)
        walked.subfolders.push_back(std::move(subfolders.at(name)));
    // In the order the folders are walked in.
    nameOrder().sort(walked.linksToFolders);
    return walked;
}

// Passes on the names alone: a folder that cannot be read looks the same as one without matching
// files.
std::vector<std::string> listFiles(const std::filesystem::path& folder, std::string_view mask)
{
    return listFolder(folder, mask).names;
}

std::vector<std::string> listLeftovers(const std::filesystem::path& folder)
{
    std::vector<std::string> leftovers;
    std::error_code error;
    // An error ends the search without a report, and the leftovers found so far are returned.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8FromPath(it->path().filename());
        if (isHidden(name) && isLeftover(folder, name))
            leftovers.push_back(std::move(name));
    }
    std::sort(leftovers.begin(), leftovers.end());
    return leftovers;
}

std::vector<std::string> listSubfolders(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8FromPath(it->path().filename());
        std::error_code typeError;
        // Follows links, so a link to a folder counts as a subfolder here, while listWalkedFolder
        // sets it apart. An entry whose kind cannot be told is left out.
        if (!isHidden(name) && it->is_directory(typeError))
            names.push_back(std::move(name));
    }
    nameOrder().sort(names);
    return names;
}

}  // namespace kelbrin
