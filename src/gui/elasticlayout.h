// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

class QWidget;

// Lays out a window of fixed places that may grow: at its first size every
// control stands at its place; beyond it each control moves and grows by its
// share of the extra width and height.
class ElasticLayout {
public:
    // How much of the extra room a control takes: none, all of it, or the
    // larger or smaller part of a split in two thirds and one third. The two
    // parts of a split always add up to the whole.
    enum class Share { None, All, Most, Rest };

    struct Follow {
        Share left = Share::None;    // moves right
        Share top = Share::None;     // moves down
        Share width = Share::None;   // grows wider
        Share height = Share::None;  // grows taller
    };

    explicit ElasticLayout(QSize firstSize) : firstSize_(firstSize) {}

    // Takes `control`'s present geometry as its place at the first size.
    void add(QWidget* control, Follow follow);
    // Places every control for a window of `size`; nothing moves below the first size.
    void apply(QSize size) const;

private:
    struct Entry {
        QWidget* control;
        QRect place;
        Follow follow;
    };

    QSize firstSize_;
    std::vector<Entry> entries_;
};
