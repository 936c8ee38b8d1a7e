// The display-mode calls without any X server: they fail cleanly.

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/linux/modes/modes.h"
#include "platform/linux/x11_internal.h"
#include "platform/win32.h"

namespace {

TEST(ModesWithoutDisplay, EveryCallFailsCleanly) {
    // Before the layer's first x11Display call, so no connection is ever opened.
    unsetenv("DISPLAY");
    ASSERT_EQ(x11Display(), nullptr);

    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(mode.dmFields, 0u);

    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    mode.dmPelsWidth = 1024;
    mode.dmPelsHeight = 768;
    mode.dmBitsPerPel = 24;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    restoreDesktopMode();
}

}  // namespace
