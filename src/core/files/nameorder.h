// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kelbrin {

// The order in which listings give names: the folder tree, the file list and
// a recursive walk, and so the order in which commands work and playlists
// list. People expect their language's alphabetical order ("Édith" beside
// "Edith", not after "Zebra"), which needs the system's collation tables; the
// core has none, so the front end that has them installs its order here.
class NameOrder {
public:
    virtual ~NameOrder() = default;
    // Sorts `names` (UTF-8, or whatever bytes the file system stores). The
    // order is total: names that collate alike keep the order of their bytes.
    virtual void sort(std::vector<std::string>& names) const = 0;
};

// Letters compared without regard to their ASCII case, names that differ only
// in case by their bytes: the order when no front end installed another.
const NameOrder& plainNameOrder();

// The order every listing uses from now on. A front end installs it once, at
// start, before anything is listed; `order` must outlive every listing.
void useNameOrder(const NameOrder& order);
const NameOrder& nameOrder();

// Sorts `names` by a key made once for each name: keys compare as unsigned
// bytes (as collation sort keys do), equal keys by the names' bytes. A folder
// of 100,000 names needs about two million comparisons, so keys are made
// once, not in every comparison.
void sortByKey(std::vector<std::string>& names, const std::function<std::string(const std::string&)>& key);
// Sorts `names` by `compare` of two places in `names`, which answers as a
// collator does (below, at or above zero); names alike are ordered by their
// bytes. For collators whose keys are not bytes: the caller makes them once,
// one for each place.
void sortByPlaces(std::vector<std::string>& names, const std::function<int(std::size_t, std::size_t)>& compare);

}  // namespace kelbrin
