// Putting a written file on the disk before it replaces another one, so that
// a crash right after a save never leaves an empty file under the old name.
#pragma once

#include <cstdio>

// Called by the save before it closes its temporary file. Flushes the
// stream and asks the system to write the file's data to the disk. Returns 1
// on success and 0 when either fails (the file is then not written whole).
int sync_file(FILE* file);
