// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/views.h"

#include <QTextBlock>
#include <QTextCursor>

void PlainTextStatusLog::deleteFirstLine()
{
    QTextCursor cursor(memo_.document()->firstBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // Take the line break as well, unless this is the only line.
    if (!cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor))
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
