// Entry variables: one function pointer per library function the engine and the player call, declared
// from the library header's own prototype, bound by name when the library loads and cleared when it is
// unloaded (FFmpegLoader). Engine code calls ff::name(...); calling a library function directly fails to
// link, which keeps every call behind its entry. Adding an entry is one X(...) line; binding order is
// list order, and every entry is required.
#pragma once

#include "FFmpegHeaders.h"

// Each list takes the name of a macro and applies it to its entries, so one table of names can be
// expanded in several ways. Nothing stands between the entries: the macro passed in has to bring
// its own semicolon. Notes inside a list must be block comments, since the backslashes join the
// lines and a line comment would swallow the entries after it. Functions that the library headers
// define inline, such as av_q2d, have no exported symbol to bind and are called without ff::.
// av_int_list_length_for_size is listed because the header macro av_int_list_length expands to it.
#define FF_AVUTIL_ENTRIES(X)                                                                                    \
    X(avutil_version) X(av_log) X(av_log_set_callback) X(av_log_set_level) X(av_log_get_level)                   \
    X(av_log_default_callback)                                                                                  \
    /* memory */                                                                                                \
    X(av_malloc) X(av_mallocz) X(av_realloc_array) X(av_free) X(av_freep) X(av_strdup) X(av_memdup)              \
    /* arithmetic and time */                                                                                   \
    X(av_rescale) X(av_rescale_rnd) X(av_rescale_q) X(av_rescale_q_rnd) X(av_compare_ts) X(av_reduce)            \
    X(av_gcd) X(av_d2q) X(av_mul_q) X(av_div_q) X(av_find_nearest_q_idx) X(av_gettime)                          \
    /* errors and names */                                                                                      \
    X(av_strerror) X(av_get_picture_type_char)                                                                  \
    /* pixel formats */                                                                                         \
    X(av_get_pix_fmt) X(av_get_pix_fmt_name) X(av_get_pix_fmt_string) X(av_pix_fmt_desc_get)                     \
    X(av_pix_fmt_desc_next) X(av_pix_fmt_get_chroma_sub_sample) X(av_pix_fmt_count_planes)                      \
    /* sample formats */                                                                                        \
    X(av_get_sample_fmt) X(av_get_sample_fmt_name) X(av_get_sample_fmt_string) X(av_get_bytes_per_sample)        \
    X(av_sample_fmt_is_planar) X(av_get_packed_sample_fmt) X(av_samples_alloc) X(av_samples_get_buffer_size)     \
    X(av_samples_set_silence) X(av_samples_copy)                                                                \
    /* images */                                                                                                \
    X(av_image_get_buffer_size) X(av_image_fill_arrays) X(av_image_copy) X(av_image_alloc)                       \
    /* frames */                                                                                                \
    X(av_frame_alloc) X(av_frame_free) X(av_frame_ref) X(av_frame_clone) X(av_frame_unref) X(av_frame_move_ref)  \
    X(av_frame_get_buffer) X(av_frame_make_writable) X(av_frame_copy_props)                                     \
    /* dictionaries */                                                                                          \
    X(av_dict_get) X(av_dict_set) X(av_dict_set_int) X(av_dict_copy) X(av_dict_count) X(av_dict_free)           \
    /* display matrices */                                                                                      \
    X(av_display_rotation_get)                                                                                  \
    /* options */                                                                                               \
    X(av_opt_find) X(av_opt_set) X(av_opt_set_int) X(av_opt_set_double) X(av_opt_set_q) X(av_opt_set_bin)        \
    X(av_opt_get) X(av_opt_get_int) X(av_int_list_length_for_size)                                              \
    /* parsing */                                                                                               \
    X(av_parse_video_size) X(av_parse_video_rate) X(av_parse_time)                                              \
    /* audio FIFO */                                                                                            \
    X(av_audio_fifo_alloc) X(av_audio_fifo_free) X(av_audio_fifo_write) X(av_audio_fifo_read)                    \
    X(av_audio_fifo_size) X(av_audio_fifo_drain)                                                                \
    /* channel layouts */                                                                                       \
    X(av_channel_layout_default) X(av_channel_layout_from_mask) X(av_channel_layout_copy)                       \
    X(av_channel_layout_uninit) X(av_channel_layout_compare) X(av_channel_layout_describe)

// swr_alloc_set_opts2 describes both sides by AVChannelLayout, the type that the av_channel_layout
// entries above fill. It only allocates: swr_init has to succeed before swr_convert is called. It
// returns an error code and gives the context through its first argument. The list follows
// libavutil's in the load order because libswresample is built on libavutil.
#define FF_SWRESAMPLE_ENTRIES(X)                                                                                \
    X(swresample_version) X(swr_alloc_set_opts2) X(swr_init) X(swr_free) X(swr_convert)                         \
    X(swr_set_compensation) X(swr_get_delay) X(swr_get_out_samples)

// sws_getContext and sws_getCachedContext give a scaler ready for sws_scale, while
// sws_alloc_context gives an empty one whose options can be read and set. sws_getCachedContext may
// free the context passed in and return another, so the caller has to store the result in place of
// its old pointer. sws_get_class gives the option table without a context, for looking up an
// option name.
#define FF_SWSCALE_ENTRIES(X)                                                                                   \
    X(swscale_version) X(sws_getContext) X(sws_getCachedContext) X(sws_scale) X(sws_freeContext)                 \
    X(sws_alloc_context) X(sws_get_class)

// Which names can stand here depends on the library generation. A name that the header does not
// declare stops the build where the variable is declared, and one that the loaded library does not
// export fails the load, as each entry is required. A function that only the player uses, such as
// the av_rdft group, is therefore a condition for conversions too.
#define FF_AVCODEC_ENTRIES(X)                                                                                   \
    X(avcodec_version) X(av_codec_iterate) X(av_codec_is_encoder) X(av_codec_is_decoder)                         \
    X(avcodec_find_decoder) X(avcodec_find_decoder_by_name) X(avcodec_find_encoder)                             \
    X(avcodec_find_encoder_by_name) X(avcodec_get_name) X(avcodec_descriptor_get) X(avcodec_get_class)           \
    X(avcodec_string)                                                                                           \
    /* contexts */                                                                                              \
    X(avcodec_alloc_context3) X(avcodec_free_context) X(avcodec_parameters_copy)                                \
    X(avcodec_parameters_to_context) X(avcodec_parameters_from_context) X(avcodec_open2)                        \
    /* coding */                                                                                                \
    X(avcodec_send_packet) X(avcodec_receive_frame) X(avcodec_send_frame) X(avcodec_receive_packet)              \
    X(avcodec_flush_buffers) X(avcodec_decode_subtitle2) X(avcodec_encode_subtitle) X(avsubtitle_free)           \
    X(av_get_bits_per_sample) X(av_get_audio_frame_duration2)                                                   \
    /* packets */                                                                                               \
    X(av_packet_alloc) X(av_packet_free) X(av_packet_ref) X(av_packet_unref) X(av_packet_move_ref)               \
    X(av_packet_make_refcounted) X(av_packet_rescale_ts) X(av_packet_get_side_data) X(av_new_packet)             \
    /* bitstream filters */                                                                                     \
    X(av_bsf_get_by_name) X(av_bsf_alloc) X(av_bsf_init) X(av_bsf_send_packet) X(av_bsf_receive_packet)          \
    X(av_bsf_free)                                                                                              \
    /* the player's spectrum */                                                                                 \
    X(av_rdft_init) X(av_rdft_calc) X(av_rdft_end)

// The I/O entries serve two routes. avio_open2 and avio_closep belong together for contexts that
// the library opens itself, such as a network output; avio_alloc_context and avio_context_free
// belong together for contexts over the engine's own reading and writing. Mixing them would close
// or free something the other side owns. avformat_open_input takes the address of the context
// pointer and sets it to null when it frees the context on failure, which matters to whoever holds
// that pointer.
#define FF_AVFORMAT_ENTRIES(X)                                                                                  \
    X(avformat_version) X(avformat_network_init) X(av_demuxer_iterate) X(av_muxer_iterate)                       \
    X(av_find_input_format) X(av_guess_format) X(av_guess_codec) X(av_guess_frame_rate)                          \
    X(av_guess_sample_aspect_ratio) X(av_probe_input_buffer2)                                                   \
    /* contexts */                                                                                              \
    X(avformat_alloc_context) X(avformat_free_context) X(avformat_alloc_output_context2) X(avformat_get_class)    \
    /* demux */                                                                                                 \
    X(avformat_open_input) X(avformat_close_input) X(avformat_find_stream_info) X(av_find_best_stream)           \
    X(av_find_default_stream_index) X(av_read_frame) X(av_read_pause) X(av_read_play) X(av_seek_frame)           \
    X(avformat_seek_file) X(avformat_index_get_entries_count) X(avformat_index_get_entry)                        \
    /* mux */                                                                                                   \
    X(avformat_new_stream) X(avformat_query_codec) X(avformat_write_header) X(av_interleaved_write_frame)        \
    X(av_write_trailer)                                                                                         \
    /* misc */                                                                                                  \
    X(av_dump_format) X(av_pkt_dump_log2) X(av_sdp_create) X(av_filename_number_test) X(av_codec_get_id)         \
    X(av_codec_get_tag) X(av_stream_get_codec_timebase) X(av_stream_get_side_data)                              \
    X(av_stream_new_side_data)                                                                                  \
    /* I/O */                                                                                                   \
    X(avio_open2) X(avio_closep) X(avio_alloc_context) X(avio_context_free) X(avio_size) X(avio_seek)            \
    X(avio_feof) X(avio_flush)

// Bound for the version check only: libavfilter needs the library, the engine calls nothing else of it.
#define FF_POSTPROC_ENTRIES(X) X(postproc_version)

// The av_buffersrc and av_buffersink functions are exported by libavfilter too, so they are bound
// from the same library as the graph functions. The av_buffersink getters give the properties of
// the pictures that leave a graph, which are settled only once avfilter_graph_config has
// succeeded. The list stands after those of the other FFmpeg libraries because libavfilter can
// depend on them.
#define FF_AVFILTER_ENTRIES(X)                                                                                  \
    X(avfilter_version) X(avfilter_get_by_name) X(avfilter_graph_alloc) X(avfilter_graph_free)                   \
    X(avfilter_graph_create_filter) X(avfilter_graph_parse_ptr) X(avfilter_graph_config) X(avfilter_inout_alloc) \
    X(avfilter_inout_free) X(avfilter_link) X(av_buffersrc_add_frame_flags) X(av_buffersink_get_frame_flags)     \
    X(av_buffersink_get_w) X(av_buffersink_get_h) X(av_buffersink_get_format)                                   \
    X(av_buffersink_get_sample_aspect_ratio) X(av_buffersink_get_time_base)

// SDL_LockMutex/SDL_UnlockMutex are header macros over SDL_mutexP/SDL_mutexV, so ff::SDL_LockMutex(m)
// reaches the SDL_mutexP entry.
#define FF_SDL_ENTRIES(X)                                                                                       \
    X(SDL_Linked_Version) X(SDL_Init) X(SDL_Quit) X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_AddTimer)          \
    X(SDL_RemoveTimer)                                                                                          \
    X(SDL_OpenAudio) X(SDL_PauseAudio) X(SDL_CloseAudio) X(SDL_MixAudio) X(SDL_PumpEvents) X(SDL_PeepEvents)   \
    X(SDL_PushEvent) X(SDL_EventState) X(SDL_GetVideoInfo) X(SDL_SetVideoMode) X(SDL_UpdateRect) X(SDL_WM_SetCaption)            \
    X(SDL_LockSurface) X(SDL_UnlockSurface)                                                                     \
    X(SDL_MapRGB) X(SDL_FillRect) X(SDL_CreateYUVOverlay) X(SDL_LockYUVOverlay) X(SDL_UnlockYUVOverlay)          \
    X(SDL_DisplayYUVOverlay) X(SDL_FreeYUVOverlay) X(SDL_CreateMutex) X(SDL_mutexP) X(SDL_mutexV)                \
    X(SDL_DestroyMutex) X(SDL_CreateCond) X(SDL_DestroyCond) X(SDL_CondSignal) X(SDL_CondWait)                   \
    X(SDL_CreateThread) X(SDL_WaitThread) X(SDL_AudioDriverName) X(SDL_VideoDriverName)

// Every dlsym-bound list, in load order, with the row it belongs to.
#define FF_ALL_ENTRY_LISTS(L)                                                                                   \
    L(avUtil, FF_AVUTIL_ENTRIES) L(swResample, FF_SWRESAMPLE_ENTRIES) L(swScale, FF_SWSCALE_ENTRIES)             \
    L(avCodec, FF_AVCODEC_ENTRIES) L(avFormat, FF_AVFORMAT_ENTRIES) L(postProc, FF_POSTPROC_ENTRIES)             \
    L(avFilter, FF_AVFILTER_ENTRIES) L(lbSDL, FF_SDL_ENTRIES)

namespace ff {

// decltype(&::name) takes the type from the prototype without evaluating its operand, so no
// reference to the library symbol gets into the program. The leading :: is needed because the
// variable has the same name within ff. For av_free the result is a variable ff::av_free of type
// void (*)(void*). inline gives the whole program one variable though several sources include the
// header. Until the loader has filled it the pointer is null, and a call through it crashes.
#define FF_DECLARE_ENTRY(name) inline decltype(&::name) name = nullptr;
// The lists are expanded one by one here, not through FF_ALL_ENTRY_LISTS: a new list has to be
// added in both places, or its entries stay undeclared or are missed by the code that walks that
// table. The names share one namespace, so a function listed twice, even in two different lists,
// is a redefinition and does not compile.
FF_AVUTIL_ENTRIES(FF_DECLARE_ENTRY)
FF_SWRESAMPLE_ENTRIES(FF_DECLARE_ENTRY)
FF_SWSCALE_ENTRIES(FF_DECLARE_ENTRY)
FF_AVCODEC_ENTRIES(FF_DECLARE_ENTRY)
FF_AVFORMAT_ENTRIES(FF_DECLARE_ENTRY)
FF_POSTPROC_ENTRIES(FF_DECLARE_ENTRY)
FF_AVFILTER_ENTRIES(FF_DECLARE_ENTRY)
FF_SDL_ENTRIES(FF_DECLARE_ENTRY)
#undef FF_DECLARE_ENTRY

// SDL 1.2 on Linux defines SDL_putenv and SDL_getenv as macros over the C library's putenv and getenv and
// does not export them; the SDL row fills these two from the C library (the macros make the names
// ff::putenv and ff::getenv, which is what ff::SDL_putenv(...) expands to).
inline int (*SDL_putenv)(char* variable) = nullptr;
// These two are written out by hand and stand in none of the entry lists, so code that walks
// FF_ALL_ENTRY_LISTS does not reach them. The string that getenv returns belongs to the
// environment: it must not be freed, and it is null for a variable that is not set. putenv keeps
// the pointer it is given instead of copying the text, so the buffer passed to it has to stay
// alive and unchanged while the variable is in use.
inline char* (*SDL_getenv)(const char* name) = nullptr;

}  // namespace ff
