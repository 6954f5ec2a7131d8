#include "gui/application.h"
#include "windowsupport.h"

#include <gtest/gtest.h>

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
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
