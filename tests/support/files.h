// Whole-file reading and writing for tests and benchmarks, and folders
// for code that keeps a path rather than a temp_folder (temp_folder.h).
#pragma once

#include <string>

// Makes a new empty folder inside the test program's own temporary folder
// (get_program_temp_folder) and returns its path. It goes with that folder
// when the test program ends: under CTest, which runs every test in a
// process of its own, when the test ends. A temp_folder, which goes when
// its scope ends, is the better choice in new code.
std::string make_temp_dir();

// Writes content to path, replacing the file.
void write_file(const std::string& path, const std::string& content);

// Reads the whole file; an empty string when it cannot be read.
std::string read_file(const std::string& path);
