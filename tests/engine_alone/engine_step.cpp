// kessarin_engine_step: the smallest front end of the engine, linked
// against kessarin_engine alone (no SDL2, no libpng). It loads a rule file,
// places the images as the program does, steps a number of generations
// without drawing and saves the last one as an image file. The test
// test_engine_alone.cpp compares its save with the full program's.
//
//   kessarin_engine_step RULE_FILE IMAGE[,IMAGE...] WIDTH HEIGHT GENERATIONS OUTPUT
//
// Ends with status 0 when the file was written, 1 when it was not (the
// engine has written why), 2 on wrong arguments; a fatal end of the engine
// (a rule file or image that cannot be read) ends with its own message.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/space_info.h"
#include "images/image_file.h"
#include "rules/rule_table.h"
#include "space/cell_space.h"
#include "space/step_memory.h"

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
    space_info info;
    set_default_space_info(&info);
    info.space_width = static_cast<int32_t>(read_count(argv[3]));
    info.space_height = static_cast<int32_t>(read_count(argv[4]));
    const long generations = read_count(argv[5]);

    const long long plane = static_cast<long long>(info.space_width) * info.space_height;
    if (plane > 2147483647 / 2) {
        std::fprintf(stderr, "%s: a space of more than 2^30 cells is beyond this check\n", argv[0]);
        return 2;
    }

    // The order of the program's start-up: the arrays, the rules, the images.
    // The arrays are this program's own (the step memory's storage too), laid
    // out as allocate_cell_arrays lays them out, so that they are released
    // at the end.
    std::vector<int32_t> cells(2 * static_cast<size_t>(plane));
    info.current_plane = 0;
    info.next_plane = static_cast<int32_t>(plane);
    std::vector<unsigned char> memory_storage(count_step_memory_bytes(&info));
    step_memory memory;
    set_up_step_memory(&info, &memory, memory_storage.data());
    std::vector<int32_t> rule_table(NUM_SITUATIONS);
    load_rule(rule_table.data(), argv[1]);
    set_undefined_rule(rule_table.data());
    std::string image_names = argv[2];  // init_cell splits it in place
    init_cell(&info, cells.data(), image_names.data());

    for (long generation = 0; generation < generations; ++generation)
        step_generation(&info, cells.data(), rule_table.data(), &memory);
    return write_image(&info, cells.data(), argv[6]) ? 0 : 1;
}
