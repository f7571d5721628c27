// Whole-file reading and writing, and folders inside the program's
// temporary folder, for tests (files.h).
#include "support/files.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

// Gives tests new folders inside the program's temporary folder and moves whole files to and from
// strings, in binary mode so that the bytes stay unchanged.
std::string make_temp_dir() {
    std::string path = get_program_temp_folder() / "folder-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so path itself becomes the final name.
    if (mkdtemp(path.data()) == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    return path;
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}
