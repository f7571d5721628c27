// Files the batch tool writes whole: each is written under a temporary name
// beside its own and renamed over it only when complete and on the disk,
// so a failed or interrupted run never leaves a partial file under the
// name asked for. Image files go through the engine's write_image, which
// does the same.
#pragma once

#include <cstdio>
#include <string>

struct output_file {
    std::string name;       // the name asked for
    std::string temporary;  // the name while it is written; empty when none is open
    FILE* stream;           // open on temporary, or nullptr
};

// Called once by main before any file is written: SIGINT, SIGTERM, SIGHUP
// and SIGQUIT remove the temporary files open at that moment, then end the
// process as they would have.
void remove_temporaries_on_signals();

// Creates the temporary file beside name and opens it for writing. On
// failure writes "File \"name\" cannot be written: why." and returns 0.
int open_output_file(const char* name, output_file* file);

// Puts the file on the disk and renames it to its name. On failure removes
// the temporary file, writes the message and returns 0.
int finish_output_file(output_file* file);

// Closes and removes the temporary file of a run that ends early; does
// nothing when none is open.
void abandon_output_file(output_file* file);

// The folder that a file name lies in ("." for a bare name). Returns 1
// when it exists; otherwise writes "Folder \"folder\" of \"what\" does not
// exist." and returns 0.
int check_folder_of(const char* name, const char* what);
