// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/batch/interfaces.h"
#include "testsupport.h"

#include <QString>
#include <QStringList>

class QWidget;

#include <ostream>
#include <string>
#include <vector>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kelbrin::test {

// The message boxes are recorded, and questions answered, as in the core tests.
using RecordingPrompts = FakePrompts;

// The boxes of the application object, which shows what escapes a handler.
FakePrompts& applicationPrompts();

// The text a control shows as its caption.
QString captionOf(const QWidget* widget);

// The width a caption needs inside its control with the font and style in use.
int widthNeeded(const QWidget* widget);

}  // namespace kelbrin::test
