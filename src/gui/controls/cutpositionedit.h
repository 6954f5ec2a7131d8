// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class QKeyEvent;

// The field for a cut position: minutes and seconds of one or two digits,
// milliseconds of one to three, each in its fixed places behind a mask.
//
// People type a position as they write it, "0:40,000" or "1:05,000": a
// separator typed after a single digit closes that group and the digit
// moves to the group's last place, with a zero before it, so that the field
// shows " 00:40,000" and reads as it shows. A separator typed where the mask
// has already moved past it is taken as that separator.
class CutPositionEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit CutPositionEdit(QWidget* parent = nullptr);

    // The position as shown, unfilled places as blanks: what Cut reads.
    QString positionText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Closes the group that the cursor stands in; false when the key is
    // left to the field.
    bool closeGroup();
};
