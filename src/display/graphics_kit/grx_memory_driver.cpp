// The memory driver's events: a script named by GRX20EVENTS, read one line
// per request from where the last request stopped. Each request reads on
// until it meets an event line (the one event it hands out), an idle count
// or the end; "shot" lines on the way write the screen and reading goes on.
//
// Lines (blank ones and those starting with "#" are skipped):
//   left, right, middle, or such names joined by "+"   one button event
//   key C        a key event for the printable character C
//   key #N       a key event with the decimal key code N
//   idle N       this request and the next N - 1 find no event
//   shot FILE    writes the screen to FILE (PNG for ".png", else PPM)
//   end          the process ends with status 0, as at the end of the file
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/console.h"
#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"
#include "display/graphics_kit/screen_shot.h"

namespace {

// Bits of GrMouseEvent::buttons for the buttons held.
constexpr int32_t BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4;
// The longest script line, line end not counted; a longer one is a bad
// line. Far more than any file name of a shot needs.
constexpr size_t LONGEST_LINE = 4095;

// Where the script stands. It is opened at the first request and never
// rewound, so GrMouseInitN restarting the queue loses none of it. Lines are
// read into a fixed buffer: a request allocates nothing.
struct event_script {
    int32_t opened;
    FILE* file;           // null: no GRX20EVENTS, which reads as an empty script
    long line_number;     // of the last line read
    int32_t idle_left;    // requests still to find no event
    char line[LONGEST_LINE + 2];   // the last line read and its terminator, room for one more
    char words[LONGEST_LINE + 2];  // the line trimmed and cut into its word and the rest
};
event_script script = {};

// What one line of the script asks for.
enum line_kind { LINE_SKIPPED, LINE_EVENT, LINE_IDLE, LINE_SHOT, LINE_END };

struct script_line {
    line_kind kind;
    GrMouseEvent event;  // LINE_EVENT
    int32_t idle;        // LINE_IDLE
    const char* file;    // LINE_SHOT: inside the line buffer
};

// Called at the first request: opens the file GRX20EVENTS names, or ends
// the process when it cannot be read.
void open_script() {
    script.opened = 1;
    const char* name = std::getenv("GRX20EVENTS");
    if (name == nullptr || *name == '\0') return;
    script.file = std::fopen(name, "r");
    if (script.file == nullptr) end_with_message("GRX20EVENTS: the event file \"%s\" cannot be opened.\n", name);
}

[[noreturn]] void reject_line() {
    end_with_message("GRX20EVENTS line %ld: bad line \"%s\".\n", script.line_number, script.line);
}

// Reads the next line without its line end into the buffer; 0 at the end.
// A line is refused as soon as it grows past the longest (shown cut), so an
// endless file such as /dev/zero ends the run too.
int read_script_line() {
    if (script.file == nullptr) return 0;
    int c = std::getc(script.file);
    if (c == EOF) return 0;
    ++script.line_number;
    size_t length = 0;
    for (; c != EOF && c != '\n'; c = std::getc(script.file)) {
        script.line[length++] = static_cast<char>(c);
        if (length > LONGEST_LINE) {
            script.line[length] = '\0';
            reject_line();
        }
    }
    script.line[length] = '\0';
    return 1;
}

// The blanks around a line's words.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A count of 1 to 2147483647 written in decimal digits only; 0 otherwise.
int32_t read_count(const char* word) {
    int64_t value = 0;
    size_t digits = 0;
    for (; *word != '\0'; ++word, ++digits) {
        if (!std::isdigit(static_cast<unsigned char>(*word)) || digits == 10) return 0;  // 10 digits hold every count
        value = value * 10 + (*word - '0');
    }
    return digits > 0 && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

// The event of a button word such as "left" or "left+right"; 0 if the word
// is not one.
int read_buttons(const char* word, GrMouseEvent* event) {
    for (;;) {
        size_t length = std::strcspn(word, "+");
        auto is = [&](const char* name) { return length == std::strlen(name) && std::strncmp(word, name, length) == 0; };
        if (is("left")) {
            event->flags |= GR_EVENT_LEFT_PRESS;
            event->buttons |= BUTTON_LEFT;
        } else if (is("right")) {
            event->flags |= GR_EVENT_RIGHT_PRESS;
            event->buttons |= BUTTON_RIGHT;
        } else if (is("middle")) {
            event->flags |= GR_EVENT_MIDDLE_PRESS;
            event->buttons |= BUTTON_MIDDLE;
        } else {
            return 0;
        }
        if (word[length] == '\0') return 1;
        word += length + 1;
    }
}

// The key code of "key C" or "key #N" from the text after "key "; 0 if bad.
int32_t read_key(const char* rest) {
    if (rest[0] != '\0' && rest[1] == '\0' && std::isgraph(static_cast<unsigned char>(rest[0])))
        return static_cast<unsigned char>(rest[0]);
    if (rest[0] == '#') return read_count(rest + 1);
    return 0;
}

// Reads the meaning of the line in the buffer. Surrounding blanks are
// ignored; a bad line ends the process with its line number.
script_line parse_line() {
    script_line result{LINE_SKIPPED, GrMouseEvent{}, 0, nullptr};
    char* text = script.words;
    const char* begin = script.line;
    while (is_blank(*begin)) ++begin;
    if (*begin == '\0' || *begin == '#') return result;
    size_t length = std::strlen(begin);
    while (is_blank(begin[length - 1])) --length;
    std::memcpy(text, begin, length);
    text[length] = '\0';
    char* rest = text + std::strcspn(text, " \t");
    if (*rest != '\0') {
        *rest++ = '\0';
        while (is_blank(*rest)) ++rest;
    }
    const char* word = text;
    if (std::strcmp(word, "end") == 0 && *rest == '\0') {
        result.kind = LINE_END;
    } else if (std::strcmp(word, "idle") == 0 && (result.idle = read_count(rest)) > 0) {
        result.kind = LINE_IDLE;
    } else if (std::strcmp(word, "shot") == 0 && *rest != '\0') {
        result.kind = LINE_SHOT;
        result.file = rest;
    } else if (std::strcmp(word, "key") == 0 && (result.event.key = read_key(rest)) > 0) {
        result.kind = LINE_EVENT;
        result.event.flags = GR_EVENT_KEY_PRESS;
    } else if (*rest == '\0' && read_buttons(word, &result.event)) {
        result.kind = LINE_EVENT;
    } else {
        reject_line();
    }
    return result;
}

// The run is stopped from outside: the script has nothing more to give.
[[noreturn]] void end_script() {
    std::fflush(nullptr);
    end_process(0);
}

}  // namespace

void request_memory_events() {
    if (!script.opened) open_script();
    if (script.idle_left > 0) {
        --script.idle_left;
        return;
    }
    while (read_script_line()) {
        script_line meaning = parse_line();
        switch (meaning.kind) {
            case LINE_SKIPPED:
                break;
            case LINE_SHOT:
                run_present_hook();
                write_screen_shot(meaning.file);
                break;
            case LINE_EVENT:
                put_kit_event(&meaning.event);
                return;
            case LINE_IDLE:
                script.idle_left = meaning.idle - 1;
                return;
            case LINE_END:
                end_script();
        }
    }
    end_script();
}

void restart_memory_events() {
    if (script.file != nullptr) std::fclose(script.file);
    script = {};
}
