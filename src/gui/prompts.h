// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/batch/interfaces.h"

#include <QString>

class QWidget;

// The program's modal boxes, centred on the screen.
class QtPrompts : public kelbrin::Prompts {
public:
    void error(const std::string& text) override;
    void information(const std::string& text) override;
    bool askToGoOn(const std::string& text) override;
    void beep() override;
};

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }
