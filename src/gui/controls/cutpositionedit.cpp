// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/controls/cutpositionedit.h"

#include <QKeyEvent>

namespace {

// Minutes and seconds: an optional digit, then a required one; milliseconds:
// a required digit and two optional ones. Unfilled places show as '_'.
// (In Qt's masks '9' is a required digit and '0' an optional one.)
const QString CutMask = QStringLiteral(" 09:09,900;_");
constexpr QChar UnfilledPlace = u'_';
constexpr QChar Blank = u' ';
constexpr QChar LeadingZero = u'0';

// Where each group's places stand in the text, behind the leading blank.
struct Group {
    int start;
    int places;
    bool alignsRight;  // a short entry means its last places, as in "1:" for "01:"
};
constexpr Group Groups[] = {
    {1, 2, true},   // minutes
    {4, 2, true},   // seconds
    {7, 3, false},  // milliseconds: "5" is 5 ms, taken as typed
};

bool isSeparatorKey(const QString& typed)
{
    return typed.size() == 1 && typed[0].isPrint() && !typed[0].isDigit() && typed[0] != Blank;
}

}  // namespace

CutPositionEdit::CutPositionEdit(QWidget* parent) : QLineEdit(parent) { setInputMask(CutMask); }

QString CutPositionEdit::positionText() const
{
    QString text = displayText();
    text.replace(UnfilledPlace, Blank);
    return text;
}

void CutPositionEdit::keyPressEvent(QKeyEvent* event)
{
    if (isSeparatorKey(event->text()) && closeGroup()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

bool CutPositionEdit::closeGroup()
{
    const int cursor = cursorPosition();
    for (std::size_t i = 0; i < std::size(Groups); ++i) {
        const Group& group = Groups[i];
        const int end = group.start + group.places;
        if (cursor < group.start || cursor > end)
            continue;
        const bool hasNext = i + 1 < std::size(Groups);
        // Nothing typed in this group yet: the mask has already moved past
        // the separator, or the user typed one too many.
        if (cursor == group.start)
            return i > 0;
        if (!hasNext)
            return true;
        QString text = positionText();
        if (group.alignsRight) {
            QString digits = text.mid(group.start, cursor - group.start).remove(Blank);
            if (digits.isEmpty())
                return false;
            text.replace(group.start, group.places, digits.rightJustified(group.places, LeadingZero));
            setText(text);
        }
        setCursorPosition(Groups[i + 1].start);
        return true;
    }
    return false;
}
