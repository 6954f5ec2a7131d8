// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace kelbrin::test {

// Works out how wide a control must be to show its caption uncut: the text's width in the widget's
// own font, plus what the style draws beside it. A widget that is neither button nor label has no
// caption and needs 0.
QString captionOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return {};
}

int widthNeeded(const QWidget* widget)
{
    const QStyle* style = widget->style();
    const int text = widget->fontMetrics().horizontalAdvance(captionOf(widget));
    // A pixel of air on each side inside a button's frame.
    if (qobject_cast<const QPushButton*>(widget))
        return text + 2 * (style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget) + 1);
    // Box and gap count once, as they stand on one side of the text only.
    if (qobject_cast<const QCheckBox*>(widget))
        return text + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget)
             + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, widget);
    return text;
}

}  // namespace kelbrin::test
