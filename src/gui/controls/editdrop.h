// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class QDragEnterEvent;
class QDropEvent;
class QDragMoveEvent;
class QMimeData;

// A one-line edit field that also takes a file or folder dragged from a file
// manager: its text becomes the full path of the first item dropped.
//
// The typing limit bounds what the user types, never what a drop puts in:
// QLineEdit's own maximum length would cut a dropped path, so the limit is
// kept by a validator instead.
class TEditDrop : public QLineEdit {
    Q_OBJECT

public:
    explicit TEditDrop(QWidget* owner);

    void setTypingLimit(int characters);
    int typingLimit() const { return typingLimit_; }

    // Puts the path of the first local item in `mimeData` into the field.
    // False when it holds no local file or folder.
    bool DropFile(const QMimeData* mimeData);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TypingLimitValidator;
    int typingLimit_ = 0;
    // A dropped path may be edited within its own length.
    int droppedLength_ = 0;
    int currentLength_ = 0;
};
