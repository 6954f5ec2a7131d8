// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The font of both windows: the narrow sans-serif faces that their layouts
// were drawn for come first, then the desktop's own, at the pixel size that
// the layouts assume.
QFont windowFont();
