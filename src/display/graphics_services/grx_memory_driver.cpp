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
#include <string>

#include "display/graphics_services/console.h"
#include "display/graphics_services/grx.h"
#include "display/graphics_services/grx_kit.h"
#include "display/graphics_services/screen_shot.h"

namespace {

// Bits of GrMouseEvent::buttons for the buttons held.
constexpr int32_t BUTTON_LEFT = 1, BUTTON_RIGHT = 2, BUTTON_MIDDLE = 4;

// Where the script stands. It is opened at the first request and never
// rewound, so GrMouseInitN restarting the queue loses none of it.
struct event_script {
    int32_t opened;
    FILE* file;           // null: no GRX20EVENTS, which reads as an empty script
    long line_number;     // of the last line read
    int32_t idle_left;    // requests still to find no event
};
event_script script = {};

// What one line of the script asks for.
enum line_kind { LINE_SKIPPED, LINE_EVENT, LINE_IDLE, LINE_SHOT, LINE_END };

struct script_line {
    line_kind kind;
    GrMouseEvent event;  // LINE_EVENT
    int32_t idle;        // LINE_IDLE
    std::string file;    // LINE_SHOT
};

void open_script() {
    script.opened = 1;
    const char* name = std::getenv("GRX20EVENTS");
    if (name == nullptr || *name == '\0') return;
    script.file = std::fopen(name, "r");
    if (script.file == nullptr) end_with_message("GRX20EVENTS: the event file \"%s\" cannot be opened.\n", name);
}

// Reads the next line without its line end into *line; 0 at the end.
int read_script_line(std::string* line) {
    line->clear();
    if (script.file == nullptr) return 0;
    int c = std::getc(script.file);
    if (c == EOF) return 0;
    for (; c != EOF && c != '\n'; c = std::getc(script.file)) line->push_back(static_cast<char>(c));
    ++script.line_number;
    return 1;
}

[[noreturn]] void reject_line(const std::string& line) {
    end_with_message("GRX20EVENTS line %ld: bad line \"%s\".\n", script.line_number, line.c_str());
}

// A count of 1 to 2147483647 written in decimal digits only; 0 otherwise.
int32_t read_count(const std::string& word) {
    if (word.empty() || word.size() > 10) return 0;  // 10 digits hold every count
    int64_t value = 0;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
        value = value * 10 + (c - '0');
    }
    return value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

// The event of a button line such as "left" or "left+right"; 0 if the word
// is not one.
int read_buttons(const std::string& word, GrMouseEvent* event) {
    size_t start = 0;
    for (;;) {
        size_t end = word.find('+', start);
        std::string name = word.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (name == "left") {
            event->flags |= GR_EVENT_LEFT_PRESS;
            event->buttons |= BUTTON_LEFT;
        } else if (name == "right") {
            event->flags |= GR_EVENT_RIGHT_PRESS;
            event->buttons |= BUTTON_RIGHT;
        } else if (name == "middle") {
            event->flags |= GR_EVENT_MIDDLE_PRESS;
            event->buttons |= BUTTON_MIDDLE;
        } else {
            return 0;
        }
        if (end == std::string::npos) return 1;
        start = end + 1;
    }
}

// The key code of "key C" or "key #N" from the text after "key "; 0 if bad.
int32_t read_key(const std::string& rest) {
    if (rest.size() == 1 && std::isgraph(static_cast<unsigned char>(rest[0])))
        return static_cast<unsigned char>(rest[0]);
    if (rest.size() > 1 && rest[0] == '#') return read_count(rest.substr(1));
    return 0;
}

// Reads one line's meaning. Surrounding blanks are ignored; a bad line ends
// the process with its line number.
script_line parse_line(const std::string& line) {
    script_line result{LINE_SKIPPED, GrMouseEvent{}, 0, {}};
    size_t begin = line.find_first_not_of(" \t\r");
    if (begin == std::string::npos || line[begin] == '#') return result;
    size_t last = line.find_last_not_of(" \t\r");
    std::string text = line.substr(begin, last - begin + 1);
    size_t blank = text.find_first_of(" \t");
    std::string word = text.substr(0, blank);
    std::string rest = blank == std::string::npos ? "" : text.substr(text.find_first_not_of(" \t", blank));
    if (word == "end" && rest.empty()) {
        result.kind = LINE_END;
    } else if (word == "idle" && (result.idle = read_count(rest)) > 0) {
        result.kind = LINE_IDLE;
    } else if (word == "shot" && !rest.empty()) {
        result.kind = LINE_SHOT;
        result.file = rest;
    } else if (word == "key" && (result.event.key = read_key(rest)) > 0) {
        result.kind = LINE_EVENT;
        result.event.flags = GR_EVENT_KEY_PRESS;
    } else if (rest.empty() && read_buttons(word, &result.event)) {
        result.kind = LINE_EVENT;
    } else {
        reject_line(line);
    }
    return result;
}

// The run is stopped from outside: the script has nothing more to give.
[[noreturn]] void end_script() {
    std::fflush(nullptr);
    std::exit(0);
}

}  // namespace

void request_memory_events() {
    if (!script.opened) open_script();
    if (script.idle_left > 0) {
        --script.idle_left;
        return;
    }
    std::string line;
    while (read_script_line(&line)) {
        script_line meaning = parse_line(line);
        switch (meaning.kind) {
            case LINE_SKIPPED:
                break;
            case LINE_SHOT:
                write_screen_shot(meaning.file.c_str());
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
