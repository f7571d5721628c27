// Fuzz target of the rule file reader: the input is the whole rule file.
// load_rule and set_undefined_rule must either fill the table with states
// 0 to 8 everywhere or fail with status 1 and a message (cannot be opened,
// defined twice); anything else (a crash, a sanitizer report, a bad entry)
// is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "rules/rule_table.h"

namespace {

// True when every entry is RULE_UNDEFINED or a state, and equal to the entry
// of its situation turned by a quarter (c, r, b, l, t): defined entries then
// form whole rotation classes with one next state. The loops count the two
// indices along instead of computing them, since this runs on every input.
bool is_rotation_closed(const int32_t* rule_table) {
    int index = 0;
    for (int c = 0; c < NUM_STATES; ++c)
        for (int t = 0; t < NUM_STATES; ++t)
            for (int r = 0; r < NUM_STATES; ++r)
                for (int b = 0; b < NUM_STATES; ++b) {
                    int turned = situation_index(c, r, b, 0, t);  // l = 0; l counts in steps of 9
                    for (int l = 0; l < NUM_STATES; ++l, ++index, turned += NUM_STATES) {
                        int32_t next = rule_table[index];
                        if (next < RULE_UNDEFINED || next >= NUM_STATES || next != rule_table[turned]) return false;
                    }
                }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = make_input_path("rules");
    // Exactly the table's size, on the heap, so that a write beyond it is
    // caught by the address sanitizer.
    static int32_t* const rule_table = new int32_t[NUM_SITUATIONS];
    write_input(path, data, size);
    begin_input();
    engine_error error;
    const text_source file = make_file_source(path.c_str());
    const bool read = load_rule(rule_table, &file, &error);
    require(close_leftover_files() == 0, "the reader left a file open");
    require(is_rotation_closed(rule_table), "a defined entry out of range or unlike its rotation");
    if (!read) {
        require(error.status == 1 && error.message[0] != '\0', "a failure without its message and status 1");
        return 0;
    }
    set_undefined_rule(rule_table);
    bool complete = true;
    for (int i = 0; i < NUM_SITUATIONS; ++i) complete &= rule_table[i] >= 0 && rule_table[i] < NUM_STATES;
    require(complete, "a completed entry out of range");
    return 0;
}
