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

// A data race fails the run: a program that met one ends with the thread sanitizer's exit code (66) after
// reporting every race it saw (scripts/test.sh ends it at the first one). Both stacks of a lock-order
// inversion are shown.
const char* __tsan_default_options() { return "second_deadlock_stack=1"; }

// The FFmpeg libraries are loaded at run time and not instrumented: a decoder's frame threads hand
// buffers to the caller through the libraries' own atomics, which the sanitizer cannot see, so the
// buffer pool's allocations in a codec thread and its frees in the caller (inside av_buffer_unref and
// av_frame_unref) look like races. The memory calls made from inside these libraries are therefore not
// checked; every access of the engine's and the player's own code still is.
const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavutil.so\n"
           "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavformat.so\n"
           "called_from_lib:libavfilter.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n";
}
}
