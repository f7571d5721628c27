// kessarin_engine_step: the smallest front end of the engine, linked
// against kessarin_engine alone (no SDL2, no libpng). It loads a rule file,
// places the images as the program does, steps a number of generations
// without drawing and saves the last one as an image file. The test
// test_engine_alone.cpp compares its save with the full program's.
//
//   kessarin_engine_step RULE_FILE IMAGE[,IMAGE...] WIDTH HEIGHT GENERATIONS OUTPUT
//
// Ends with status 0 when the file was written, 1 when it was not (the
// engine said why), 2 on wrong arguments; a rule file or image that cannot
// be read ends it with the engine's message and status.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "images/image_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"

namespace {

// A whole positive number from text, or 0 when text is anything else.
long read_count(const char* text) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value > 0 && value <= 2147483647 ? value : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 || read_count(argv[3]) == 0 || read_count(argv[4]) == 0 ||
        (read_count(argv[5]) == 0 && std::string(argv[5]) != "0")) {
        std::fprintf(stderr, "usage: %s RULE_FILE IMAGE[,IMAGE...] WIDTH HEIGHT GENERATIONS OUTPUT\n", argv[0]);
        return 2;
    }
    const int32_t width = static_cast<int32_t>(read_count(argv[3]));
    const int32_t height = static_cast<int32_t>(read_count(argv[4]));
    const long generations = read_count(argv[5]);

    const long long plane = static_cast<long long>(width) * height;
    if (plane > 2147483647 / 2) {
        std::fprintf(stderr, "%s: a space of more than 2^30 cells is beyond this check\n", argv[0]);
        return 2;
    }

    // The order of the program's start-up: the space, the rules, the
    // images. Every failure is the engine's value; this front end writes
    // its message and ends with its status, as the programs do.
    engine_error error;
    cell_space* space = open_cell_space(width, height, 1, &error);
    const text_source rule = make_file_source(argv[1]);
    std::string image_names = argv[2];  // split in place
    if (space == nullptr || !load_space_rules(space, &rule, &error) ||
        !place_image_list(space, image_names.data(), &error)) {
        std::fputs(error.message, stderr);
        close_cell_space(space);
        return error.status;
    }
    for (long generation = 0; generation < generations; ++generation) step_cell_space(space);
    int written = write_image(space, space->cells, argv[6], &error);
    if (!written) std::fputs(error.message, stderr);
    close_cell_space(space);
    return written ? 0 : 1;
}
