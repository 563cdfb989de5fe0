// The sanitizers' defaults for every developer program and test suite (read only by sanitizer builds).
extern "C" {
// Allocations that the run-time loaded media libraries, the codecs they load, the font configuration and
// Xlib (its locale and input-method tables, and what SDL 1.2 makes through it) keep for the life of the
// process; none of the project's own code is listed.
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
           "leak:libX11.so\n"
           "leak:libfontconfig.so\n"
           "leak:libx264.so\n"
           "leak:libx265.so\n"
           "leak:libgobject-2.0.so\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}
