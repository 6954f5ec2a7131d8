// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/elasticlayout.h"

#include <QWidget>

#include <algorithm>

namespace {

// Shares out the room a window has gained: apply() measures it against the first size, and part()
// turns it into pixels for each control. Places are worked out from the geometry that add()
// stored, so repeated resizing gathers no rounding errors.
constexpr int ThirdOf = 3;

int part(ElasticLayout::Share share, int extra)
{
    switch (share) {
    case ElasticLayout::Share::None:
        return 0;
    case ElasticLayout::Share::All:
        return extra;
    case ElasticLayout::Share::Most:
        // Takes what the rounded-down third leaves, so no pixel is lost: of 100 extra, Rest gets
        // 33 and Most 67.
        return extra - extra / ThirdOf;
    case ElasticLayout::Share::Rest:
        return extra / ThirdOf;
    }
    return 0;
}

}  // namespace

void ElasticLayout::add(QWidget* control, Follow follow) { entries_.push_back({control, control->geometry(), follow}); }

void ElasticLayout::apply(QSize size) const
{
    // Each direction is clamped by itself: a window too narrow can still grow in height.
    const int extraWidth = std::max(0, size.width() - firstSize_.width());
    const int extraHeight = std::max(0, size.height() - firstSize_.height());
    for (const Entry& entry : entries_) {
        const Follow& follow = entry.follow;
        entry.control->setGeometry(entry.place.x() + part(follow.left, extraWidth),
                                   entry.place.y() + part(follow.top, extraHeight),
                                   entry.place.width() + part(follow.width, extraWidth),
                                   entry.place.height() + part(follow.height, extraHeight));
    }
}
