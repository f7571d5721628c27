// Fuzz target of the command line: the input is split into words at line
// feeds (one word a line, so seeds read like command lines), the program's
// name is put first, and read_command_line reads them. It must return with
// every setting inside its limits or, for -help and -h, end with status 0.
// Standard input is at its end, so the key wait after a rejected option
// returns at once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "terminal/console.h"
#include "window/command_line.h"
#include "display/space_info.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    require(std::freopen("/dev/null", "r", stdin) != nullptr, "standard input cannot be emptied");
    return 0;
}

namespace {

// The checks after a reading that returned: the limits the options keep.
void check_settings(const space_info* info, const command_line_values* values) {
    require(info->screen_width >= 320 && info->screen_height >= 200, "a screen below its limits");
    require(info->space_width >= 1 && info->space_height >= 1, "a space below its limits");
    require(info->pixel_size >= 1, "a pixel size below 1");
    require(info->show_time == 0 || info->show_time == 1, "show_time is no switch");
    require(info->paused == 1 && info->display_on == 1 && info->ring_marks_on == 0,
            "the command line changed a switch it has no option for");
    require(values->time >= 0 && values->interval >= 0, "a negative time or interval");
    require(values->countdown == values->interval, "countdown differs from interval");
    require(values->rule_file_name != nullptr && values->image_file_names != nullptr, "a name is missing");
}

// A name is the default or one of the words, kept whole.
bool is_default_or_word(const char* name, const char* default_name, const std::vector<char*>& argv) {
    if (name == default_name) return true;
    for (const char* word : argv) {
        if (word == name) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Each word its own exactly sized copy, so that reading past a word's
    // end is caught by the address sanitizer.
    std::vector<std::vector<char>> words;
    words.push_back(std::vector<char>{'k', 'e', 's', 's', 'a', 'r', 'i', 'n', '\0'});
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            std::vector<char> word(data + start, data + i);
            word.push_back('\0');
            words.push_back(std::move(word));
            start = i + 1;
        }
    }
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    space_info info;
    set_default_space_info(&info);
    char rule_name_buffer[] = "rulekess";
    char image_names_buffer[] = "13-2.img";
    command_line_values values;
    set_default_command_line_values(&values, rule_name_buffer, image_names_buffer);
    std::clearerr(stdin);
    begin_input();
    try {
        read_command_line(&info, &values, static_cast<int>(words.size()), argv.data());
        check_settings(&info, &values);
        require(is_default_or_word(values.rule_file_name, rule_name_buffer, argv) &&
                    is_default_or_word(values.image_file_names, image_names_buffer, argv),
                "a name that is neither the default nor a word");
    } catch (const process_end& end) {
        require(end.status == 0, "the command line ended with a status other than 0");
    }
    close_leftover_files();
    return 0;
}
