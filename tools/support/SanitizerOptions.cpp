// The sanitizers' defaults for every developer program and test suite (read only by sanitizer builds).
extern "C" {
// Allocations that libraries make for themselves and keep for the life of the process, named by library:
// SDL 1.2 and Xlib (the locale and input-method tables, and what SDL makes through Xlib), the font
// configuration, GObject's type system, and libx264's copies of parameter strings (libavcodec 5.1 sets the
// encoder's parameters by text and never has them freed; nothing of the engine's is allocated in libx264).
// The FFmpeg libraries are not listed: memory that the engine obtains from them (libavutil's allocator,
// codec and format contexts, frames, packets) is the engine's to free, and a leak of it is reported.
const char* __lsan_default_suppressions()
{
    return "leak:libSDL-1.2.so\n"
           "leak:libX11.so\n"
           "leak:libfontconfig.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libx264.so\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}
