// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/controls/enterpresses.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace {

// Filters a button's key presses and turns a plain Return or Enter into an animated click; the
// button owns its filter as parent.
class EnterPresses : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button) : QObject(button), button_(button)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != button_ || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the keypad carries this modifier, which must not count as a held key such as
        // Ctrl.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat() && button_->isEnabled())
            button_->animateClick();
        // Repeats from a held key are swallowed too, so one long press clicks once.
        return true;
    }

private:
    QAbstractButton* button_;
};

}  // namespace

void pressOnEnter(QAbstractButton* button) { new EnterPresses(button); }
