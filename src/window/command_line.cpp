// The command line: whole-word options, their operands taken whatever they
// hold, every rejected operand reported, the last accepted value counting.
#include "window/command_line.h"

#include <cstring>

#include "terminal/console.h"

namespace {

// The text printed in place of an operand that is missing.
const char* const MISSING_OPERAND = "(null)";

// Limits of the options: the smallest screen the layout is meant for, and
// the smallest space and block.
constexpr int32_t MIN_SCREEN_WIDTH = 320;
constexpr int32_t MIN_SCREEN_HEIGHT = 200;

// The state of one reading: where it stands in the words, and whether any
// option has been rejected.
struct word_reader {
    int argc;
    char** argv;
    int next;
    int option_error;
};

// Takes the next word as an operand, or nullptr when none is left.
char* take_operand(word_reader* reader) {
    if (reader->next >= reader->argc) return nullptr;
    return reader->argv[reader->next++];
}

// Takes one numeric operand and accepts it when it is at least minimum;
// otherwise writes message with the word (or "(null)") and marks the error.
// Returns 1 when accepted, with the number in *value.
int take_number(word_reader* reader, int32_t minimum, const char* message, int32_t* value) {
    const char* word = take_operand(reader);
    if (word != nullptr) {
        int32_t number = read_number(word);
        if (number >= minimum) {
            *value = number;
            return 1;
        }
    }
    write_message(message, word != nullptr ? word : MISSING_OPERAND);
    reader->option_error = 1;
    return 0;
}

// Takes one name operand; only a missing one is rejected.
void take_name(word_reader* reader, const char* message, char** name) {
    char* word = take_operand(reader);
    if (word != nullptr) {
        *name = word;
        return;
    }
    write_message(message, MISSING_OPERAND);
    reader->option_error = 1;
}

// The usage text of -help, -h and --help.
[[noreturn]] void print_usage_and_end() {
    write_output("Usage:\n");
    write_output("kessarin [-help/-h][-time]\n");
    write_output("         [-screen width_of_screen height_of_screen]\n");
    write_output("         [-begin beginning_time][-interval interval_of_pausing]\n");
    write_output("         [-space width_of_space height_of_space]\n");
    write_output("         [-pixel size_of_one_cell]\n");
    write_output("         [-rule rule_file][-image file1[,file2[,file3[,file4]]]]\n");
    end_process(0);
}

// Handles one option word; returns 0 when the word is no option.
int read_option(space_info* info, command_line_values* values, word_reader* reader,
                const char* word) {
    int32_t number = 0;
    if (!std::strcmp(word, "-help") || !std::strcmp(word, "-h") || !std::strcmp(word, "--help")) {
        print_usage_and_end();  // --help too, as every GNU program takes it
    } else if (!std::strcmp(word, "--version")) {
        write_output("kessarin %s\n", KESSARIN_VERSION);
        end_process(0);
    } else if (!std::strcmp(word, "-time")) {
        info->show_time = 1;
    } else if (!std::strcmp(word, "-screen")) {
        take_number(reader, MIN_SCREEN_WIDTH, "Illegal operand of -screen (width) \"%s\".\n",
                    &info->screen_width);
        take_number(reader, MIN_SCREEN_HEIGHT, "Illegal operand of -screen (height) \"%s\".\n",
                    &info->screen_height);
    } else if (!std::strcmp(word, "-begin")) {
        take_number(reader, 0, "Illegal operand of -begin \"%s\".\n", &values->time);
    } else if (!std::strcmp(word, "-interval")) {
        if (take_number(reader, 0, "Illegal operand of -interval \"%s\".\n", &number)) {
            values->interval = number;
            values->countdown = number;
        }
    } else if (!std::strcmp(word, "-space")) {
        take_number(reader, 1, "Illegal operand of -space (width) \"%s\".\n", &info->space_width);
        take_number(reader, 1, "Illegal operand of -space (height) \"%s\".\n", &info->space_height);
    } else if (!std::strcmp(word, "-pixel")) {
        take_number(reader, 1, "Illegal operand of -pixel \"%s\".\n", &info->pixel_size);
    } else if (!std::strcmp(word, "-rule")) {
        take_name(reader, "Illegal operand of -rule \"%s\".\n", &values->rule_file_name);
    } else if (!std::strcmp(word, "-image")) {
        take_name(reader, "Illegal operand of -image \"%s\".\n", &values->image_file_names);
    } else {
        return 0;
    }
    return 1;
}

}  // namespace

int32_t read_number(const char* word) {
    const int64_t upper = INT32_MAX, lower = INT32_MIN;
    while (*word == ' ' || (*word >= '\t' && *word <= '\r')) ++word;
    int negative = 0;
    if (*word == '+' || *word == '-') negative = *word++ == '-';
    int64_t magnitude = 0;
    for (; *word >= '0' && *word <= '9'; ++word) {
        magnitude = magnitude * 10 + (*word - '0');
        if (magnitude > upper + 1) magnitude = upper + 1;  // saturated; more digits change nothing
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > upper) value = upper;
    if (value < lower) value = lower;
    return static_cast<int32_t>(value);
}

void set_default_command_line_values(command_line_values* values, char* rule_name_buffer,
                                     char* image_names_buffer) {
    std::strcpy(rule_name_buffer, "rulekess");
    std::strcpy(image_names_buffer, "13-2.img");
    values->rule_file_name = rule_name_buffer;
    values->image_file_names = image_names_buffer;
    values->time = 0;
    values->interval = 0;
    values->countdown = 0;
}

void read_command_line(space_info* info, command_line_values* values, int argc, char** argv) {
    word_reader reader = {argc, argv, 1, 0};
    while (reader.next < argc) {
        const char* word = argv[reader.next++];
        if (!read_option(info, values, &reader, word)) {
            write_message("Illegal option \"%s\".\n", word);
            reader.option_error = 1;
        }
    }
    if (reader.option_error) {
        write_message("Press any key.\n");
        wait_key();
    }
}
