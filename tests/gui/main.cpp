// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/application.h"
#include "windowsupport.h"

#include <gtest/gtest.h>

#include <QStandardPaths>

namespace kelbrin::test {

FakePrompts& applicationPrompts()
{
    static FakePrompts prompts;
    return prompts;
}

}  // namespace kelbrin::test

int main(int argc, char** argv)
{
    // The windows are driven without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KelbrinApplication application(argc, argv, kelbrin::test::applicationPrompts());
    // Settings the windows remember go to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
