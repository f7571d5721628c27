// The movie through FFmpeg's libraries (loaded at run time:
// movie_ffmpeg_library.h): libavcodec's libx264, libvpx-vp9
// and gif encoders, libavformat's muxers writing through our own I/O
// callbacks into an unnamed scratch file, libswscale for the colours of
// the 4:2:0 encoders. Every encoder runs on one thread with bit-exact
// flags, so that the same frames make the same bytes on every machine
// (a resumed run's movie is byte for byte the uninterrupted one's). GIF
// frames are given in a palette of the state colours, so that they decode
// to exactly the pictures' pixels.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "batch/movie_ffmpeg_library.h"
#include "batch/movie_file.h"
#include "batch/output_file.h"
#include "images/state_colors.h"
#include "terminal/console.h"

const char* const MOVIE_HELP = "movie of the samples: .mp4 (H.264), .webm (VP9) or .gif, a frame a sample";

namespace {

enum movie_kind { MOVIE_MP4, MOVIE_WEBM, MOVIE_GIF, MOVIE_UNKNOWN };

// The kind that a name's ending asks for.
movie_kind find_movie_kind(const std::string& name) {
    auto ends_with = [&](const char* end) {
        const size_t length = std::strlen(end);
        return name.size() > length && name.compare(name.size() - length, length, end) == 0;
    };
    if (ends_with(".mp4")) return MOVIE_MP4;
    if (ends_with(".webm")) return MOVIE_WEBM;
    if (ends_with(".gif")) return MOVIE_GIF;
    return MOVIE_UNKNOWN;
}

const char* const ENCODER_NAMES[] = {"libx264", "libvpx-vp9", "gif"};

// The functions, once check_movie_name or open_movie_file loaded them.
const ffmpeg_library* ff = nullptr;

// Loads the libraries; "" when loaded, else why not.
std::string load_libraries() {
    std::string why;
    if (ff == nullptr) ff = load_ffmpeg(&why);
    return ff != nullptr ? "" : "FFmpeg's libraries cannot be loaded (" + why + ")";
}
const char* const MUXER_NAMES[] = {"mp4", "webm", "gif"};

}  // namespace

struct movie_file {
    std::string name;
    movie_kind kind = MOVIE_UNKNOWN;
    int32_t width = 0, height = 0;  // of the frames given; the encoder's may be one more (even sides)
    FILE* scratch = nullptr;        // unnamed: nothing is left by a signal
    int scratch_error = 0;          // errno of a failed scratch write or seek
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* rgb = nullptr;    // the frame as filled, for the 4:2:0 encoders
    AVFrame* frame = nullptr;  // the frame the encoder takes
    AVPacket* packet = nullptr;
    SwsContext* colours = nullptr;
    uint8_t* io_buffer = nullptr;  // owned by format->pb once it is made
    int64_t next_pts = 0;
};

namespace {

// libavformat's writes and seeks, into the scratch file.
int write_scratch(void* opaque, uint8_t* bytes, int count) {
    auto* movie = static_cast<movie_file*>(opaque);
    if (std::fwrite(bytes, 1, static_cast<size_t>(count), movie->scratch) != static_cast<size_t>(count)) {
        movie->scratch_error = errno != 0 ? errno : EIO;
        return AVERROR(movie->scratch_error);
    }
    return count;
}

int64_t seek_scratch(void* opaque, int64_t offset, int whence) {
    auto* movie = static_cast<movie_file*>(opaque);
    if (whence & AVSEEK_SIZE) {
        std::fflush(movie->scratch);
        struct stat status;
        return fstat(fileno(movie->scratch), &status) == 0 ? status.st_size : AVERROR(errno);
    }
    if (std::fseek(movie->scratch, offset, whence & ~AVSEEK_FORCE) != 0) {
        movie->scratch_error = errno;
        return AVERROR(errno);
    }
    return offset;
}

// Writes "File "name" cannot be written: why." and returns 0.
int report_failure(const movie_file* movie, const char* why) {
    write_message("File \"%s\" cannot be written: %s.\n", movie->name.c_str(), why);
    return 0;
}

// Why an FFmpeg call failed: the scratch file's own error first.
int report_av_failure(const movie_file* movie, int error) {
    if (movie->scratch_error != 0) return report_failure(movie, std::strerror(movie->scratch_error));
    char text[AV_ERROR_MAX_STRING_SIZE];
    ff->av_strerror(error, text, sizeof text);
    return report_failure(movie, text);
}

// The encoder's settings for each kind.
void set_encoder_options(movie_file* movie) {
    AVCodecContext* codec = movie->codec;
    codec->thread_count = 1;
    codec->flags |= AV_CODEC_FLAG_BITEXACT;
    if (movie->kind == MOVIE_MP4) {
        ff->av_opt_set(codec->priv_data, "preset", "medium", 0);
        ff->av_opt_set(codec->priv_data, "crf", "18", 0);
    } else if (movie->kind == MOVIE_WEBM) {
        ff->av_opt_set(codec->priv_data, "crf", "24", 0);
        ff->av_opt_set(codec->priv_data, "deadline", "good", 0);
        ff->av_opt_set(codec->priv_data, "cpu-used", "4", 0);
        ff->av_opt_set(codec->priv_data, "row-mt", "0", 0);
        codec->bit_rate = 0;
    }
    if (movie->format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
}

// The encoder, the muxer and their frames; 0 after a message.
int start_encoder(movie_file* movie, int32_t fps) {
    const AVCodec* encoder = ff->avcodec_find_encoder_by_name(ENCODER_NAMES[movie->kind]);
    if (encoder == nullptr) return report_failure(movie, "FFmpeg has no encoder of this kind here");
    int error = ff->avformat_alloc_output_context2(&movie->format, nullptr, MUXER_NAMES[movie->kind], nullptr);
    if (error < 0) return report_av_failure(movie, error);
    movie->format->flags |= AVFMT_FLAG_BITEXACT;
    movie->codec = ff->avcodec_alloc_context3(encoder);
    movie->stream = ff->avformat_new_stream(movie->format, nullptr);
    movie->frame = ff->av_frame_alloc();
    movie->packet = ff->av_packet_alloc();
    if (movie->codec == nullptr || movie->stream == nullptr || movie->frame == nullptr || movie->packet == nullptr) {
        return report_failure(movie, std::strerror(ENOMEM));
    }
    const bool gif = movie->kind == MOVIE_GIF;
    // 4:2:0 needs even sides: an odd last row or column is given twice.
    movie->codec->width = gif ? movie->width : (movie->width + 1) & ~1;
    movie->codec->height = gif ? movie->height : (movie->height + 1) & ~1;
    movie->codec->pix_fmt = gif ? AV_PIX_FMT_PAL8 : AV_PIX_FMT_YUV420P;
    if (!gif) {
        // What swscale converts with: BT.601 colours in the limited range.
        movie->codec->colorspace = AVCOL_SPC_SMPTE170M;
        movie->codec->color_primaries = AVCOL_PRI_SMPTE170M;
        movie->codec->color_trc = AVCOL_TRC_SMPTE170M;
        movie->codec->color_range = AVCOL_RANGE_MPEG;
    }
    movie->codec->time_base = AVRational{1, fps};
    movie->codec->framerate = AVRational{fps, 1};
    movie->stream->time_base = movie->codec->time_base;
    set_encoder_options(movie);
    if ((error = ff->avcodec_open2(movie->codec, encoder, nullptr)) < 0) return report_av_failure(movie, error);
    if ((error = ff->avcodec_parameters_from_context(movie->stream->codecpar, movie->codec)) < 0) {
        return report_av_failure(movie, error);
    }
    movie->frame->format = movie->codec->pix_fmt;
    movie->frame->width = movie->codec->width;
    movie->frame->height = movie->codec->height;
    if ((error = ff->av_frame_get_buffer(movie->frame, 0)) < 0) return report_av_failure(movie, error);
    if (!gif) {
        movie->rgb = ff->av_frame_alloc();
        if (movie->rgb == nullptr) return report_failure(movie, std::strerror(ENOMEM));
        movie->rgb->format = AV_PIX_FMT_RGB24;
        movie->rgb->width = movie->codec->width;
        movie->rgb->height = movie->codec->height;
        if ((error = ff->av_frame_get_buffer(movie->rgb, 0)) < 0) return report_av_failure(movie, error);
        movie->colours = ff->sws_getContext(movie->codec->width, movie->codec->height, AV_PIX_FMT_RGB24,
                                        movie->codec->width, movie->codec->height, AV_PIX_FMT_YUV420P,
                                        SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
        if (movie->colours == nullptr) return report_failure(movie, std::strerror(ENOMEM));
    }
    return 1;
}

// The muxer's output through the scratch file, and its header.
int start_muxer(movie_file* movie) {
    constexpr int IO_BUFFER_SIZE = 64 * 1024;
    movie->io_buffer = static_cast<uint8_t*>(ff->av_malloc(IO_BUFFER_SIZE));
    if (movie->io_buffer == nullptr) return report_failure(movie, std::strerror(ENOMEM));
    movie->format->pb =
        ff->avio_alloc_context(movie->io_buffer, IO_BUFFER_SIZE, 1, movie, nullptr, write_scratch, seek_scratch);
    if (movie->format->pb == nullptr) return report_failure(movie, std::strerror(ENOMEM));
    movie->io_buffer = nullptr;
    int error = ff->avformat_write_header(movie->format, nullptr);
    return error < 0 ? report_av_failure(movie, error) : 1;
}

// Takes the packets the encoder has ready into the muxer.
int drain_packets(movie_file* movie) {
    for (;;) {
        int error = ff->avcodec_receive_packet(movie->codec, movie->packet);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return 1;
        if (error < 0) return report_av_failure(movie, error);
        // Each frame lasts one tick, so that the muxer counts the last one in.
        movie->packet->duration = 1;
        ff->av_packet_rescale_ts(movie->packet, movie->codec->time_base, movie->stream->time_base);
        movie->packet->stream_index = movie->stream->index;
        error = ff->av_interleaved_write_frame(movie->format, movie->packet);
        if (error < 0) return report_av_failure(movie, error);
    }
}

// The palette index of a state colour (0 for any other colour).
uint8_t find_palette_index(const uint8_t* rgb) {
    for (int s = 0; s < NUM_STATES; ++s) {
        if (rgb[0] == STATE_RGB[s][0] && rgb[1] == STATE_RGB[s][1] && rgb[2] == STATE_RGB[s][2]) {
            return static_cast<uint8_t>(s);
        }
    }
    return 0;
}

// Row y of the GIF frame in palette indices, from a row of pixels.
void put_palette_row(movie_file* movie, int32_t y, const uint8_t* row) {
    uint8_t* line = movie->frame->data[0] + static_cast<ptrdiff_t>(y) * movie->frame->linesize[0];
    for (int32_t x = 0; x < movie->width; ++x) line[x] = find_palette_index(row + 3 * static_cast<size_t>(x));
    if (y == 0) {
        auto* palette = reinterpret_cast<uint32_t*>(movie->frame->data[1]);
        std::memset(palette, 0, AVPALETTE_SIZE);
        for (int s = 0; s < NUM_STATES; ++s) {
            palette[s] = 0xff000000u | static_cast<uint32_t>(STATE_RGB[s][0] << 16 | STATE_RGB[s][1] << 8 |
                                                             STATE_RGB[s][2]);
        }
    }
}

// Row y of the RGB frame, its last pixel given again where the side is padded.
void put_rgb_row(movie_file* movie, int32_t y, const uint8_t* row) {
    uint8_t* line = movie->rgb->data[0] + static_cast<ptrdiff_t>(y) * movie->rgb->linesize[0];
    std::memcpy(line, row, static_cast<size_t>(movie->width) * 3);
    if (movie->codec->width > movie->width) std::memcpy(line + movie->width * 3, row + (movie->width - 1) * 3, 3);
    if (y == movie->height - 1 && movie->codec->height > movie->height) {
        std::memcpy(line + movie->rgb->linesize[0], line, static_cast<size_t>(movie->codec->width) * 3);
    }
}

// Copies the finished scratch file under the movie's name, safely.
int copy_scratch(movie_file* movie) {
    if (std::fflush(movie->scratch) != 0 || std::fseek(movie->scratch, 0, SEEK_SET) != 0) {
        return report_failure(movie, std::strerror(errno));
    }
    output_file file;
    if (!open_output_file(movie->name.c_str(), &file)) return 0;
    std::vector<char> bytes(256 * 1024);
    size_t count;
    while ((count = std::fread(bytes.data(), 1, bytes.size(), movie->scratch)) > 0) {
        std::fwrite(bytes.data(), 1, count, file.stream);
    }
    if (std::ferror(movie->scratch)) {
        abandon_output_file(&file);
        return report_failure(movie, std::strerror(EIO));
    }
    return finish_output_file(&file);
}

}  // namespace

std::string check_movie_name(const std::string& name) {
    movie_kind kind = find_movie_kind(name);
    if (kind == MOVIE_UNKNOWN) return "\"" + name + "\" does not end in .mp4, .webm or .gif";
    std::string why = load_libraries();
    if (!why.empty()) return why;
    if (ff->avcodec_find_encoder_by_name(ENCODER_NAMES[kind]) == nullptr) {
        return std::string("this FFmpeg has no ") + ENCODER_NAMES[kind] + " encoder";
    }
    return "";
}

movie_file* open_movie_file(const char* file_name, int32_t width, int32_t height, int32_t fps) {
    auto* movie = new movie_file;
    movie->name = file_name;
    const std::string why = load_libraries();
    if (!why.empty()) {
        report_failure(movie, why.c_str());
        delete movie;
        return nullptr;
    }
    ff->av_log_set_level(AV_LOG_ERROR);
    movie->kind = find_movie_kind(file_name);
    movie->width = width;
    movie->height = height;
    const int scratch = open_scratch_file(file_name);
    movie->scratch = scratch >= 0 ? fdopen(scratch, "w+b") : nullptr;
    if (movie->scratch == nullptr) {
        if (scratch >= 0) close(scratch);
        report_failure(movie, std::strerror(errno));
        abandon_movie_file(movie);
        return nullptr;
    }
    if (!start_encoder(movie, fps) || !start_muxer(movie)) {
        abandon_movie_file(movie);
        return nullptr;
    }
    return movie;
}

int add_movie_frame(movie_file* movie, png_row_filler fill_row, const void* source, uint8_t* row) {
    int error = ff->av_frame_make_writable(movie->frame);
    if (error < 0) return report_av_failure(movie, error);
    for (int32_t y = 0; y < movie->height; ++y) {
        fill_row(source, static_cast<uint32_t>(y), row);
        if (movie->kind == MOVIE_GIF) {
            put_palette_row(movie, y, row);
        } else {
            put_rgb_row(movie, y, row);
        }
    }
    if (movie->kind != MOVIE_GIF) {
        ff->sws_scale(movie->colours, movie->rgb->data, movie->rgb->linesize, 0, movie->codec->height,
                  movie->frame->data, movie->frame->linesize);
    }
    movie->frame->pts = movie->next_pts++;
    if ((error = ff->avcodec_send_frame(movie->codec, movie->frame)) < 0) return report_av_failure(movie, error);
    return drain_packets(movie);
}

int finish_movie_file(movie_file* movie) {
    int error = ff->avcodec_send_frame(movie->codec, nullptr);
    int done = error < 0 ? report_av_failure(movie, error) : drain_packets(movie);
    if (done && (error = ff->av_write_trailer(movie->format)) < 0) done = report_av_failure(movie, error);
    if (done) ff->avio_flush(movie->format->pb);
    if (done && movie->scratch_error != 0) done = report_failure(movie, std::strerror(movie->scratch_error));
    if (done) done = copy_scratch(movie);
    abandon_movie_file(movie);
    return done;
}

void abandon_movie_file(movie_file* movie) {
    if (movie == nullptr) return;
    if (ff == nullptr) {
        delete movie;
        return;
    }
    if (movie->format != nullptr && movie->format->pb != nullptr) {
        ff->av_freep(&movie->format->pb->buffer);
        ff->avio_context_free(&movie->format->pb);
    }
    ff->av_free(movie->io_buffer);
    ff->avformat_free_context(movie->format);
    ff->avcodec_free_context(&movie->codec);
    ff->av_frame_free(&movie->rgb);
    ff->av_frame_free(&movie->frame);
    ff->av_packet_free(&movie->packet);
    ff->sws_freeContext(movie->colours);
    if (movie->scratch != nullptr) std::fclose(movie->scratch);
    delete movie;
}
