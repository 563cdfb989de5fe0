// The main function of every test program. It fixes the environment a test run needs before any test
// starts, so a suite behaves the same under CTest and when started by hand.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // The player never opens a real display or sound device, and system actions stay recorded only.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("PLATFORM_TEST_MODE", "1", 1);
    // Text is drawn with the build tree's fonts, whatever the machine's own configuration holds.
    setenv("FONTCONFIG_FILE", TEST_FONTS_CONF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
