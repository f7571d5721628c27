// Small files for tests: a fresh temporary folder per fixture, writing and
// reading whole files.
#pragma once

#include <string>

// Makes a new empty folder under the system's temporary folder and returns
// its path. The folder is not removed; the system's cleaning takes it.
std::string make_temp_dir();

// Writes content to path, replacing the file.
void write_file(const std::string& path, const std::string& content);

// Reads the whole file; an empty string when it cannot be read.
std::string read_file(const std::string& path);
