// Putting a written file on the disk before it replaces another one, so that
// a crash right after a save never leaves an empty file under the old name,
// and putting the folder on the disk after, so that the new name stays.
#pragma once

#include <cstdio>

// Called by a save before it closes its stream. Flushes the stream and asks
// the system to write the file's data to the disk. Returns 1 on success and
// 0 when either fails (the file is then not written whole).
int sync_file(FILE* file);

// The same for a file open as a descriptor: 1 when its data is on the disk.
int sync_descriptor(int descriptor);

// Called after a name in the folder (an open descriptor) has changed, to put
// the change on the disk. Where the file system cannot sync a folder the
// call does nothing: the file itself is already on the disk by then.
void sync_folder(int folder);
