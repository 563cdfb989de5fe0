// The one file that includes the FFmpeg 5.1 and SDL 1.2 headers. The engine uses them for types, struct
// layouts, inline helpers and constants only: every library function is reached through an entry variable
// of FFmpegEntries.h, and no library is linked.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/avfft.h>
#include <libavcodec/bsf.h>
#include <libavcodec/version.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version.h>
#include <libavformat/avformat.h>
#include <libavformat/version.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/time.h>
#include <libpostproc/postprocess.h>
#include <libswresample/swresample.h>
#include <libswresample/version.h>
#include <libswscale/swscale.h>
#include <libswscale/version.h>

#include <SDL/SDL.h>
}

// AV_TIME_BASE_Q as C++ can use it: the header writes it as a C compound literal.
inline constexpr AVRational MicrosecondTimeBase{1, AV_TIME_BASE};
