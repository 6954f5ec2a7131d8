// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/controls/windowfont.h"

#include <QApplication>
#include <QFontDatabase>

#include <array>

namespace {

constexpr int FontPixelSize = 11;

// The faces the layouts were drawn for, in order of preference, then the
// two free faces drawn to Arial's measures.
const std::array<QString, 4> PreferredFamilies = {QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                                                  QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};

}  // namespace

QFont windowFont()
{
    QFont font = QApplication::font();
    // One family that exists, rather than a list: every family of a list
    // that the system lacks costs a search for a substitute on start-up.
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : PreferredFamilies) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            font.setFamily(family);
            break;
        }
    }
    font.setPixelSize(FontPixelSize);
    return font;
}
