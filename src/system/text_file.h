// Reading rule, image and RLE texts: from a file, or from bytes in memory
// under a name that the messages give (text_source). A carriage return is
// skipped and the byte after it taken unchanged (so CR LF reads as LF), and
// a Ctrl-Z byte ends the text. The rule and RLE readers take their bytes
// through read_text_byte; the image reader takes blocks (block_file.h) or
// the bytes in memory whole.
#pragma once

#include <cstddef>
#include <cstdio>

constexpr int TEXT_END_OF_FILE_BYTE = 0x1A;  // Ctrl-Z: ends a text file

// Where a text comes from: the file at name when text is null, otherwise
// the length bytes at text, name being what messages call them.
struct text_source {
    const char* name;
    const char* text;
    size_t length;
};

// The source of the file name.
inline text_source make_file_source(const char* name) {
    return text_source{name, nullptr, 0};
}

// A text being read: the stream (null for bytes in memory), the bytes in
// memory and how far they were read, and whether Ctrl-Z has ended it.
struct text_file {
    FILE* stream;
    const unsigned char* bytes;
    size_t length;
    size_t at;
    int ended;
};

// Opens source for reading. Returns 0 when its file cannot be opened or
// cannot be read at all (a folder opens on this platform but gives a read
// error at once); the caller reports that as a file that cannot be
// opened. Bytes in memory always open.
int open_text_file(text_file* file, const text_source* source);

// The next byte of the text, or EOF at the end of the file, at a Ctrl-Z, or
// on a read error (reading then ends as at the end of the file).
int read_text_byte(text_file* file);

// Closes the file.
void close_text_file(text_file* file);
