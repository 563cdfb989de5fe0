// The main function of every test program. It fixes the environment a test run needs before any test
// starts, so a suite behaves the same under CTest and when started by hand.
#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
// Allocations that the run-time loaded media libraries and font caches keep for the life of the process;
// none of the project's own code is listed.
const char* __lsan_default_suppressions()
{
    return "leak:libavcodec.so\n"
           "leak:libavformat.so\n"
           "leak:libavutil.so\n"
           "leak:libavfilter.so\n"
           "leak:libswscale.so\n"
           "leak:libswresample.so\n"
           "leak:libpostproc.so\n"
           "leak:libSDL-1.2.so\n"
           "leak:libfontconfig.so\n"
           "leak:libx264.so\n";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
}

int main(int argc, char** argv)
{
    // The player never opens a real display or sound device, and system actions stay recorded only.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("PLATFORM_TEST_MODE", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
