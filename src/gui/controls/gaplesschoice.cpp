// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/controls/gaplesschoice.h"

#include <QSettings>

namespace {
// The reader and the writer below share these, so that a stored choice is found again.
const QString SettingsOwner = QStringLiteral("Kelbrin");
const QString SettingsName = QStringLiteral("Kelbrin");
const QString GaplessKey = QStringLiteral("editor/gapless");
}  // namespace

bool rememberedGaplessChoice()
{
    return QSettings(SettingsOwner, SettingsName).value(GaplessKey, false).toBool();
}

void rememberGaplessChoice(bool gapless)
{
    // The temporary QSettings ends with this statement, and its destructor writes the change out.
    QSettings(SettingsOwner, SettingsName).setValue(GaplessKey, gapless);
}
