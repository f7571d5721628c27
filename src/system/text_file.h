// Reading rule and image files as text: a carriage return is skipped and the
// byte after it taken unchanged (so CR LF reads as LF), and a Ctrl-Z byte
// ends the file. Both readers take their bytes through read_text_byte.
#pragma once

#include <cstdio>

constexpr int TEXT_END_OF_FILE_BYTE = 0x1A;  // Ctrl-Z: ends a text file

// A text file being read: the stream and whether Ctrl-Z has ended it.
struct text_file {
    FILE* stream;
    int ended;
};

// Opens name for reading. Returns 0 when it cannot be opened or cannot be
// read at all (a folder opens on this platform but gives a read error at
// once); the caller reports that as a file that cannot be opened.
int open_text_file(text_file* file, const char* name);

// The next byte of the text, or EOF at the end of the file, at a Ctrl-Z, or
// on a read error (reading then ends as at the end of the file).
int read_text_byte(text_file* file);

// Closes the file.
void close_text_file(text_file* file);
