// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/nameorder.h"

#include "files/pathpieces.h"

#include <algorithm>
#include <atomic>
#include <numeric>

namespace kelbrin {

namespace {

// Sorts names by places instead of moving strings about, and holds the one process-wide order that
// listings use. A single atomic pointer starts at the ASCII case-blind order; useNameOrder() swaps
// it without taking ownership. That first order lowers each name into a key through sortByKey(),
// which passes sortByPlaces() a comparison of two keys.
class PlainNameOrder final : public NameOrder {
public:
    void sort(std::vector<std::string>& names) const override
    {
        sortByKey(names, [](const std::string& name) {
            std::string lowered = name;
            std::transform(lowered.begin(), lowered.end(), lowered.begin(), lowerAscii);
            return lowered;
        });
    }
};

const PlainNameOrder plain;
std::atomic<const NameOrder*> installed{&plain};

}  // namespace

const NameOrder& plainNameOrder() { return plain; }

void useNameOrder(const NameOrder& order) { installed.store(&order); }

const NameOrder& nameOrder() { return *installed.load(); }

void sortByKey(std::vector<std::string>& names, const std::function<std::string(const std::string&)>& key)
{
    std::vector<std::string> keys;
    keys.reserve(names.size());
    for (const std::string& name : names)
        keys.push_back(key(name));
    // std::string compares its chars as unsigned bytes (char_traits<char>).
    sortByPlaces(names, [&keys](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]); });
}

void sortByPlaces(std::vector<std::string>& names, const std::function<int(std::size_t, std::size_t)>& compare)
{
    std::vector<std::size_t> order(names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Only places move during the sort, so keys made by original place stay matched to their
    // names. For "b", "B", "a" the lowered keys put place 2 first; the tie then goes by bytes, "B"
    // (0x42) before "b" (0x62).
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int compared = compare(a, b);
        return compared != 0 ? compared < 0 : names[a] < names[b];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::size_t place : order)
        sorted.push_back(std::move(names[place]));
    names = std::move(sorted);
}

}  // namespace kelbrin
