// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/controls/enterpresses.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRect>
#include <QString>

// Both windows are laid out by fixed places; each control is named as on
// screen, so that tests and accessibility tools can find it.
template <typename Control>
Control* place(Control* control, const char* name, const QRect& geometry)
{
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

inline QPushButton* createButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                                 const QRect& geometry)
{
    auto* button = place(new QPushButton(caption, parent), name, geometry);
    button->setToolTip(hint);
    // Enter in a field must not press a button; Enter on the button itself does.
    button->setAutoDefault(false);
    pressOnEnter(button);
    return button;
}

inline QCheckBox* createCheckBox(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                                 const QRect& geometry)
{
    auto* box = place(new QCheckBox(caption, parent), name, geometry);
    box->setToolTip(hint);
    return box;
}
