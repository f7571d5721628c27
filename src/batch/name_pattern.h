// The names of the files a run writes for each sample: a PATTERN such as
// "out/g%06d.img" holds one printf-style %d (flags and width allowed) for
// the generation, and "%%" for a percent sign. read_name_pattern checks a
// pattern once; format_sample_name gives the name of one generation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct name_pattern {
    std::string text;    // as given; empty when the option is not used
    std::string format;  // the same with its %d widened to 64 bits
};

// Reads text into pattern. Returns an empty string when the pattern is
// good, or what is wrong with it.
std::string read_name_pattern(const std::string& text, name_pattern* pattern);

// The longest file name format_sample_name writes, its end included: the
// system's limit on a path (PATH_MAX).
constexpr size_t SAMPLE_NAME_SIZE = 4096;
// The longest part of a name between slashes that a folder holds (NAME_MAX).
constexpr size_t NAME_PART_MAX = 255;

// The name of the file of generation by pattern, into name
// (SAMPLE_NAME_SIZE bytes). Returns 0 when it would be longer.
int format_sample_name(const name_pattern* pattern, int64_t generation, char* name);

// Called before the first sample with the run's first and last
// generations: the name of either one that cannot be used as a file name
// (too long as a whole, or in one part), in *name, with the reason as the
// result; "" when both can. Names grow with the generation's digits, so
// the samples in between can be used too.
std::string check_sample_names(const name_pattern* pattern, int64_t first, int64_t last, std::string* name);
