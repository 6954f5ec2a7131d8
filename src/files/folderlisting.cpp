/*
 * Lists the files or subfolders of a folder, sorted without regard to case, with files filtered by
 * a mask of patterns. matchesMask cuts the mask into patterns and tries them in turn until one
 * takes the name. A folder that cannot be read gives an empty list, and an error on the way ends
 * the list with the names found so far.
 */
#include "files/folderlisting.h"

#include "files/filesystem.h"
#include "files/pathpieces.h"
#include "files/temporaryname.h"

#include <algorithm>

namespace kelbrin {

namespace {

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
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // The last '*' takes one more character and the rest of the pattern is tried again.
            // For "a.b.mp3" and "*.mp3" it first takes "a", fails at "b", and grows until it holds
            // "a.b".
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up, so remaining stars match nothing: "a*" takes "a". Any other character
    // left over means no match.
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
    // "*.*" is cut to "*", which takes "readme". Without the dot test, "a.b.*" would also take
    // "a.b".
    return pattern.ends_with(AnyExtension) && name.find('.') == std::string_view::npos
        && matchesPattern(name, pattern.substr(0, pattern.size() - AnyExtension.size()));
}

bool isHidden(const std::string& name) { return !name.empty() && name.front() == '.'; }

bool lessIgnoringCase(const std::string& a, const std::string& b)
{
    const auto byLetter = [](char x, char y) { return lowerAscii(x) < lowerAscii(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), byLetter))
        return true;
    // Both directions are needed to tell "greater" from "equal but for case". Only equal names
    // such as "Readme" and "readme" reach the byte comparison, which puts the capital first.
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), byLetter))
        return false;
    return a < b;  // names that differ only in case keep a fixed order
}

}  // namespace

bool matchesMask(std::string_view name, std::string_view mask)
{
    while (true) {
        const auto separator = mask.find(MaskSeparator);
        if (matchesPatternOrBareName(name, mask.substr(0, separator)))
            return true;
        // No separator left means the piece just tried was the last one.
        if (separator == std::string_view::npos)
            return false;
        mask.remove_prefix(separator + 1);
    }
}

std::vector<std::string> listFiles(const std::filesystem::path& folder, std::string_view mask)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8FromPath(it->path().filename());
        std::error_code typeError;
        if (isHidden(name)) {
            // Listing is when leftovers of a killed run are seen.
            if (name.starts_with(TemporaryNamePrefix))
                removeIfStaleTemporary(folder, name);
            continue;
        }
        // The name is tested first, so the type is looked up only for matches. A link counts as
        // what it points to, and an entry whose type cannot be read is left out.
        if (!matchesMask(name, mask) || !it->is_regular_file(typeError))
            continue;
        names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

std::vector<std::string> listSubfolders(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8FromPath(it->path().filename());
        std::error_code typeError;
        if (!isHidden(name) && it->is_directory(typeError))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

}  // namespace kelbrin
