// The literal image reader.
#include "reference/reference_image.h"

#include <cstdio>

namespace {

// The next character of a text file: a carriage return is skipped and the
// byte after it taken unchanged; a Ctrl-Z ends the file for good.
int read_text_character(FILE* file, bool* ended) {
    if (*ended) return EOF;
    int c = std::getc(file);
    if (c == '\r') return std::getc(file);
    if (c == 0x1A || c == EOF) {
        *ended = true;
        return EOF;
    }
    return c;
}

// Reads one piece as a 5000-byte line buffer holds it: up to and with the
// next line feed, at most 4999 characters. Returns its length, 0 at the end.
int read_piece(FILE* file, bool* ended, char* line) {
    int length = 0;
    while (length < 4999) {
        int c = read_text_character(file, ended);
        if (c == EOF) break;
        line[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    return length;
}

}  // namespace

reference_image_outcome reference_load_image(int32_t width, int32_t height, cell_state* plane, int32_t center_x,
                                             int32_t center_y, const char* name) {
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) return REFERENCE_IMAGE_CANNOT_BE_OPENED;
    bool ended = false;
    char line[5000];
    long long w = 0, n = 0;
    for (int length = read_piece(file, &ended, line); length > 0; length = read_piece(file, &ended, line)) {
        long long piece_width = line[length - 1] == '\n' ? length - 1 : length;
        if (piece_width > w) w = piece_width;
        ++n;
    }
    bool failed = std::ferror(file) != 0 && w == 0 && n == 0;  // a folder: nothing could be read
    std::fclose(file);
    if (failed) return REFERENCE_IMAGE_CANNOT_BE_OPENED;
    long long left = center_x - w / 2, top = center_y - n / 2;
    if (left < 0 || left + w > width || top < 0 || top + n > height) return REFERENCE_IMAGE_STICKS_OUT;
    file = std::fopen(name, "rb");
    if (file == nullptr) return REFERENCE_IMAGE_CANNOT_BE_OPENED;
    ended = false;
    long long x = left, y = top;
    reference_image_outcome outcome = REFERENCE_IMAGE_PLACED;
    for (int c = read_text_character(file, &ended); c != EOF; c = read_text_character(file, &ended)) {
        if (c == '\n') {
            ++y;
            x = left;
            continue;
        }
        if (c != ' ' && (c < '0' || c > '8')) {
            outcome = REFERENCE_IMAGE_ILLEGAL_STATE;
            break;
        }
        if (x >= width || y >= height) {
            outcome = REFERENCE_IMAGE_STICKS_OUT;
            break;
        }
        plane[y * width + x] = static_cast<cell_state>(c == ' ' ? 0 : c - '0');
        ++x;
    }
    std::fclose(file);
    return outcome;
}
