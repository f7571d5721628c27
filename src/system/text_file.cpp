// Text-mode reading of rule and image files.
#include "system/text_file.h"


int open_text_file(text_file* file, const char* name) {
    file->stream = std::fopen(name, "rb");
    file->ended = 0;
    if (file->stream == nullptr) return 0;
    // Probe one byte: a folder opens but cannot be read, which must be told
    // as a file that cannot be opened, not read as an empty one.
    int c = std::getc(file->stream);
    if (c == EOF && std::ferror(file->stream)) {
        std::fclose(file->stream);
        file->stream = nullptr;
        return 0;
    }
    if (c != EOF) std::ungetc(c, file->stream);
    return 1;
}

int read_text_byte(text_file* file) {
    if (file->ended) return EOF;
    int c = std::getc(file->stream);
    if (c == '\r') return std::getc(file->stream);  // the byte after CR, unchanged
    if (c == TEXT_END_OF_FILE_BYTE || c == EOF) {
        file->ended = 1;
        return EOF;
    }
    return c;
}

void close_text_file(text_file* file) {
    if (file->stream != nullptr) std::fclose(file->stream);
    file->stream = nullptr;
}
