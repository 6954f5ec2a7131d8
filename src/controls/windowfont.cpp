/*
 * Builds the window font at a fixed pixel size, keeping the application's own family as the last
 * fallback.
 */
#include "controls/windowfont.h"

#include <QApplication>

namespace {
constexpr int FontPixelSize = 11;
}

QFont windowFont()
{
    QFont font = QApplication::font();
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      font.family()});
    font.setPixelSize(FontPixelSize);
    return font;
}
