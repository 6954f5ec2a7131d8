// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAbstractButton;

// Enter on a button that has the focus presses it, as Space does. The
// button does not become a default button: Enter in a field still presses
// nothing.
void pressOnEnter(QAbstractButton* button);
