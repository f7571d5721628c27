// FFmpeg's libraries loaded at run time, at the first movie: a run without
// --movie maps none of them (nor the dozens of libraries behind them, some
// of which allocate at load), and the tool starts as fast as before. The
// headers give the types; load_ffmpeg gives the functions. Only
// movie_ffmpeg.cpp uses it.
#pragma once

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

// Every FFmpeg function the movie calls, with the library it is in.
#define KESSARIN_FFMPEG_FUNCTIONS(X)                                                                       \
    X(avutil, av_log_set_level)                                                                          \
    X(avutil, av_strerror)                                                                               \
    X(avutil, av_malloc)                                                                                 \
    X(avutil, av_free)                                                                                   \
    X(avutil, av_freep)                                                                                  \
    X(avutil, av_opt_set)                                                                                \
    X(avutil, av_frame_alloc)                                                                            \
    X(avutil, av_frame_free)                                                                             \
    X(avutil, av_frame_get_buffer)                                                                       \
    X(avutil, av_frame_make_writable)                                                                    \
    X(avcodec, avcodec_find_encoder_by_name)                                                             \
    X(avcodec, avcodec_alloc_context3)                                                                   \
    X(avcodec, avcodec_free_context)                                                                     \
    X(avcodec, avcodec_open2)                                                                            \
    X(avcodec, avcodec_parameters_from_context)                                                          \
    X(avcodec, avcodec_send_frame)                                                                       \
    X(avcodec, avcodec_receive_packet)                                                                   \
    X(avcodec, av_packet_alloc)                                                                          \
    X(avcodec, av_packet_free)                                                                           \
    X(avcodec, av_packet_rescale_ts)                                                                     \
    X(avformat, avformat_alloc_output_context2)                                                          \
    X(avformat, avformat_free_context)                                                                   \
    X(avformat, avformat_new_stream)                                                                     \
    X(avformat, avformat_write_header)                                                                   \
    X(avformat, av_interleaved_write_frame)                                                              \
    X(avformat, av_write_trailer)                                                                        \
    X(avformat, avio_alloc_context)                                                                      \
    X(avformat, avio_context_free)                                                                       \
    X(avformat, avio_flush)                                                                              \
    X(swscale, sws_getContext)                                                                           \
    X(swscale, sws_scale)                                                                                \
    X(swscale, sws_freeContext)

struct ffmpeg_library {
#define KESSARIN_FFMPEG_POINTER(library, name) decltype(&::name) name;
    KESSARIN_FFMPEG_FUNCTIONS(KESSARIN_FFMPEG_POINTER)
#undef KESSARIN_FFMPEG_POINTER
};

// Called before any FFmpeg function: the functions, from the libraries of
// the versions the build was made with, loaded at the first call. Returns
// nullptr when they cannot be loaded, with why (the loader's message).
const ffmpeg_library* load_ffmpeg(std::string* why);
