#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The test environment keeps the player off real devices and system actions in test mode.
TEST(Environment, TestModeIsSet)
{
    const char* mode = std::getenv("PLATFORM_TEST_MODE");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(std::string(mode), "1");
    EXPECT_NE(std::getenv("SDL_VIDEODRIVER"), nullptr);
}
