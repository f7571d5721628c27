// Writing a file so that a failure never costs the old one: the contents go
// into a new temporary file beside the target, are put on the disk, and
// only then is the temporary renamed over the target. A symbolic link of
// that name stays a link; the target keeps its access rights.
//
// The RLE writer and the rule-table export write through here.
#pragma once

#include <cstdio>

enum replace_result {
    FILE_REPLACED,     // the target now holds the new contents, whole
    FILE_NOT_OPENED,   // the name cannot be written to; nothing was made
    FILE_NOT_WRITTEN,  // writing failed; the temporary is gone, the old file as it was
};

// Writes the contents that write_contents(file, context) puts into the open
// stream (it returns 1 when every write succeeded, 0 otherwise) and replaces
// file_name with them. Reports nothing itself: the caller names the file in
// its own message.
replace_result replace_file(const char* file_name, int (*write_contents)(FILE* file, const void* context),
                            const void* context);
