/* Frame-hook modules for the tests, one source built several ways:
 *   negate       Configure, Process (inverts the first plane), Release; keeps a log of its calls
 *   noconfigure  Process only
 *   noprocess    Configure only
 *   refuse       Configure refuses, Process */
#include "FrameHookModule.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(FRAMEHOOK_negate)
/* Every call as one line "<call> <first argument>", for the tests to read back. */
static char call_log[4096];

static void log_call(const char* call, const char* word)
{
    size_t used = strlen(call_log);
    snprintf(call_log + used, sizeof call_log - used, "%s %s\n", call, word);
}

const char* CallLog(void)
{
    return call_log;
}

void ClearCallLog(void)
{
    call_log[0] = 0;
}

typedef struct {
    char word[64];
} Context;

int Configure(void** ctx, int argc, char* argv[])
{
    Context* c = (Context*)calloc(1, sizeof(Context));
    if (!c)
        return -1;
    snprintf(c->word, sizeof c->word, "%s", argc > 1 ? argv[1] : "-");
    *ctx = c;
    log_call("Configure", c->word);
    return 0;
}

void Process(void* ctx, TAVPicture* picture, int pix_fmt, int width, int height, int64_t pts)
{
    (void)pix_fmt;
    (void)pts;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = picture->data[0] + (ptrdiff_t)y * picture->linesize[0];
        for (int x = 0; x < width; ++x)
            row[x] = (uint8_t)(255 - row[x]);
    }
    log_call("Process", ((Context*)ctx)->word);
}

void Release(void* ctx)
{
    log_call("Release", ((Context*)ctx)->word);
    free(ctx);
}
#endif

#if defined(FRAMEHOOK_noconfigure) || defined(FRAMEHOOK_refuse)
void Process(void* ctx, TAVPicture* picture, int pix_fmt, int width, int height, int64_t pts)
{
    (void)ctx, (void)picture, (void)pix_fmt, (void)width, (void)height, (void)pts;
}
#endif

#if defined(FRAMEHOOK_noprocess) || defined(FRAMEHOOK_refuse)
int Configure(void** ctx, int argc, char* argv[])
{
    (void)ctx, (void)argc, (void)argv;
#if defined(FRAMEHOOK_refuse)
    return 1;
#else
    return 0;
#endif
}
#endif
