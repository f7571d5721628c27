// Text-mode reading of rule and RLE texts, from files or memory.
#include "system/text_file.h"

namespace {

// The next raw byte, or EOF.
int get_raw_byte(text_file* file) {
    if (file->stream != nullptr) return std::getc(file->stream);
    return file->at < file->length ? file->bytes[file->at++] : EOF;
}

}  // namespace

int open_text_file(text_file* file, const text_source* source) {
    file->stream = nullptr;
    file->bytes = reinterpret_cast<const unsigned char*>(source->text);
    file->length = source->length;
    file->at = 0;
    file->ended = 0;
    if (source->text != nullptr) return 1;
    file->stream = std::fopen(source->name, "rb");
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
    int c = get_raw_byte(file);
    if (c == '\r') return get_raw_byte(file);  // the byte after CR, unchanged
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
