// Whole-file reading and writing for tests and benchmarks.
#pragma once

#include <string>

// Writes content to path, replacing the file.
void write_file(const std::string& path, const std::string& content);

// Reads the whole file; an empty string when it cannot be read.
std::string read_file(const std::string& path);
