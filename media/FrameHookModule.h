/* The interface between the converter and a frame-hook module: a shared object named by the "vhook"
 * option that edits every decoded picture in place. A module exports Process and, optionally, Configure
 * and Release, as plain C functions. This header is C, so modules written in C include it as it is. */
#ifndef FRAMEHOOK_MODULE_H
#define FRAMEHOOK_MODULE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One picture: up to four planes and their line sizes in bytes (a plane not used by the pixel format has
 * a null pointer). */
typedef struct TAVPicture {
    uint8_t* data[4];
    int linesize[4];
} TAVPicture;

/* Called once when the module is added: argv[0] is the module's path, the other words are its arguments.
 * The module may store its own context in *ctx. 0 means success; anything else refuses the module. */
typedef int (*TFrameHookConfigureFn)(void** ctx, int argc, char* argv[]);
/* Called for every decoded picture. pix_fmt is the library's pixel format number; pts is in microseconds. */
typedef void (*TFrameHookProcessFn)(void* ctx, TAVPicture* picture, int pix_fmt, int width, int height,
                                    int64_t pts);
/* Called once at the end of the conversion. */
typedef void (*TFrameHookReleaseFn)(void* ctx);

#ifdef __cplusplus
}
#endif

#endif
