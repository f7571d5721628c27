// The movie where the build found no FFmpeg: --movie is refused with a
// message that says so.
#include "batch/movie_file.h"

const char* const MOVIE_HELP = "movie of the samples (.mp4, .webm, .gif); not in this build: it needs FFmpeg";

std::string check_movie_name(const std::string&) { return "movies are not in this build (it needs FFmpeg's libraries)"; }

movie_file* open_movie_file(const char*, int32_t, int32_t, int32_t) { return nullptr; }

int add_movie_frame(movie_file*, png_row_filler, const void*, uint8_t*) { return 0; }

int finish_movie_file(movie_file*) { return 0; }

void abandon_movie_file(movie_file*) {}
