// Files the batch tool writes whole (statistics, pictures, the plot): each
// goes through the engine's safe file writer (system/safe_file.h), as the
// save command's image files do, so that a failed or interrupted run never
// leaves a partial file under the name asked for.
#pragma once

#include <cstdio>
#include <string>

#include "system/safe_file.h"

struct output_file {
    std::string name;  // the name asked for
    safe_file file;    // open from open_output_file to finish or abandon
    FILE* stream;      // the stream that writes into file, or nullptr
    int open;          // 1 while a file is being written
};

// Begins the file name and gives it a stream. On failure writes "File
// \"name\" cannot be opened: why." and returns 0; nothing is left open.
int open_output_file(const char* name, output_file* file);

// Puts the file on the disk under its name. On failure writes "File
// \"name\" cannot be written: why." and returns 0; the old file of that
// name is then as it was.
int finish_output_file(output_file* file);

// Gives the file up: nothing is put under its name. Does nothing when no
// file is open.
void abandon_output_file(output_file* file);

// The folder that a file name lies in ("." for a bare name). Returns 1
// when it exists; otherwise writes "Folder \"folder\" of \"what\" does not
// exist." and returns 0.
int check_folder_of(const char* name, const char* what);

// A scratch file without a name in the folder of name (or, where the file
// system cannot make one, in the temporary folder), open for reading and
// writing: nothing of it is left however the process ends. Returns its
// descriptor, or -1 with errno set.
int open_scratch_file(const char* name);
