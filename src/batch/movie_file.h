// Movie files of --movie: frames of RGB pixels encoded as H.264 in MP4
// (.mp4), VP9 in WebM (.webm) or GIF (.gif). This header and
// movie_ffmpeg.cpp are the only code that knows of FFmpeg (its libraries,
// where the build found them; movie_none.cpp otherwise). The encoder
// writes into an unnamed scratch file, which is copied through the safe
// file writer when the movie is finished, so that a failed or interrupted
// run leaves no partial movie. Start reading at open_movie_file.
#pragma once

#include <cstdint>
#include <string>

#include "batch/png_file.h"

// The help line of --movie (it says when movies were left out of the build).
extern const char* const MOVIE_HELP;

// Why name cannot be a movie ("" when it can): its ending must be one of
// the three, and the build must have the encoders.
std::string check_movie_name(const std::string& name);

// The largest side of a frame, in pixels, that every encoder takes.
constexpr int64_t MAX_MOVIE_SIDE = 16384;

struct movie_file;  // the encoder and its scratch file

// Called once before the first frame: a movie of width x height pixels at
// fps frames a second into file_name. Returns nullptr after a message
// naming the file when the encoder or its scratch file cannot be made.
movie_file* open_movie_file(const char* file_name, int32_t width, int32_t height, int32_t fps);

// Called for every frame in order: fill_row is asked for each pixel row
// from 0, into row (width x 3 bytes, the caller's). Returns 1, or 0 after
// a message naming the file.
int add_movie_frame(movie_file* movie, png_row_filler fill_row, const void* source, uint8_t* row);

// Called after the last frame: puts the movie under its name (safely) and
// releases everything. Returns 1, or 0 after a message naming the file.
int finish_movie_file(movie_file* movie);

// Gives the movie up: nothing is put under its name; everything released.
void abandon_movie_file(movie_file* movie);
