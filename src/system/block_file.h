// Reading a file in large blocks: the bytes as they are, as many as the
// file has ready, with no text meaning given to any of them. The image
// reader takes its bytes this way, so that a big image costs one system
// call for every block, and a pipe that stops sending is read no further
// than what it has sent.
#pragma once

#include <cstddef>

// A file open for block reading.
struct block_file {
    int descriptor;  // -1 while closed
};

// Opens name for reading. Returns 0 when it cannot be opened. A folder
// opens; its first read_block reports the error.
int open_block_file(block_file* file, const char* name);

// Reads at most size bytes into buffer and returns how many were read:
// what the file has ready, at least one byte unless the file is at its
// end (0) or a read failed (-1). A pipe returns what has been written so
// far, so the caller can look at it before asking for more.
ptrdiff_t read_block(block_file* file, unsigned char* buffer, size_t size);

// Closes the file.
void close_block_file(block_file* file);
