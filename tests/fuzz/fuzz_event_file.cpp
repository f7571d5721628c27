// Fuzz target of the memory driver's event script: the input is the file
// that GRX20EVENTS names, and requests are made one after another, as the
// paused program makes them, until the script ends the process. A model of
// the script's lines, written here on its own from the format, says what
// each request must hand out: one event (its kinds, buttons and key), none
// (an idle count), the shots carried out on the way, and the end: status 0
// at "end" or the end of the file, status 1 at the first bad or over-long
// line. "shot" lines are recorded, not written (a fuzzed name may be any
// path): write_screen_shot is wrapped at link time.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/graphics_kit/grx.h"
#include "display/graphics_kit/grx_kit.h"
#include "fuzz_support.h"
#include "terminal/console.h"

namespace {

// The longest line the script takes, its line end not counted.
constexpr size_t LONGEST_LINE = 4095;
// Requests made for one input at most: an idle count may ask for two
// thousand million requests that find nothing; the model is followed this
// far and the input then let go.
constexpr int MOST_REQUESTS = 4096;
// The program's mask: every kind of press, no pointer.
constexpr int ALL_KINDS = 0x2aa;

// The shots that the driver asked for during the current request.
std::vector<std::string> shots_taken;

std::string input_path;

}  // namespace

extern "C" void __wrap__Z17write_screen_shotPKc(const char* path) { shots_taken.emplace_back(path); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_path = make_input_path("events");
    setenv("GRX20DRV", "memory", 1);
    setenv("GRX20EVENTS", input_path.c_str(), 1);
    GrSetMode(GR_MODE_GRAPHICS, 64, 48);
    return 0;
}

namespace {

enum line_kind { SKIPPED, EVENT, IDLE, SHOT, END, BAD };

// What one line means, by the format.
struct line_meaning {
    line_kind kind = SKIPPED;
    int32_t flags = 0, buttons = 0, key = 0;  // EVENT
    int64_t idle = 0;                         // IDLE
    std::string shot;                          // SHOT
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A count: 1 to 10 decimal digits, 1 to 2^31 - 1; 0 for anything else.
int64_t read_count(const std::string& text) {
    if (text.empty() || text.size() > 10) return 0;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
    }
    return value <= INT32_MAX ? value : 0;
}

// Button names joined by "+", each one of the three; false otherwise.
bool read_buttons(const std::string& word, line_meaning* meaning) {
    size_t start = 0;
    for (;;) {
        size_t plus = word.find('+', start);
        std::string name = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (name == "left") {
            meaning->flags |= GR_EVENT_LEFT_PRESS;
            meaning->buttons |= 1;
        } else if (name == "right") {
            meaning->flags |= GR_EVENT_RIGHT_PRESS;
            meaning->buttons |= 2;
        } else if (name == "middle") {
            meaning->flags |= GR_EVENT_MIDDLE_PRESS;
            meaning->buttons |= 4;
        } else {
            return false;
        }
        if (plus == std::string::npos) return true;
        start = plus + 1;
    }
}

line_meaning bad_line() {
    line_meaning meaning;
    meaning.kind = BAD;
    return meaning;
}

line_meaning interpret(std::string line) {
    line_meaning meaning;
    if (line.size() > LONGEST_LINE) return bad_line();
    line = line.substr(0, line.find('\0'));  // the line reads as text: a NUL ends it
    size_t first = 0, last = line.size();
    while (first < last && is_blank(line[first])) ++first;
    while (last > first && is_blank(line[last - 1])) --last;
    line = line.substr(first, last - first);
    if (line.empty() || line[0] == '#') return meaning;
    size_t gap = line.find_first_of(" \t");
    std::string word = line.substr(0, gap), rest;
    if (gap != std::string::npos) {
        size_t rest_start = gap + 1;
        while (rest_start < line.size() && is_blank(line[rest_start])) ++rest_start;
        rest = line.substr(rest_start);
    }
    meaning.kind = BAD;
    if (word == "end" && rest.empty()) {
        meaning.kind = END;
    } else if (word == "idle" && (meaning.idle = read_count(rest)) > 0) {
        meaning.kind = IDLE;
    } else if (word == "shot" && !rest.empty()) {
        meaning.kind = SHOT;
        meaning.shot = rest;
    } else if (word == "key") {
        if (rest.size() == 1 && std::isgraph(static_cast<unsigned char>(rest[0]))) {
            meaning.key = static_cast<unsigned char>(rest[0]);
        } else if (!rest.empty() && rest[0] == '#') {
            meaning.key = static_cast<int32_t>(read_count(rest.substr(1)));
        }
        if (meaning.key > 0) {
            meaning.kind = EVENT;
            meaning.flags = GR_EVENT_KEY_PRESS;
        }
    } else if (rest.empty() && read_buttons(word, &meaning)) {
        meaning.kind = EVENT;
    }
    return meaning.kind == BAD ? bad_line() : meaning;
}

// The script's lines: a line end closes each; a last piece without one is a
// line too, when it holds anything.
std::vector<std::string> split_lines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(data[i]);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// What one request must do.
struct expected_request {
    bool ends;                    // the process ends in this request
    int status;                   // with this status
    line_meaning event;           // else: this event, or none (kind SKIPPED)
    std::vector<std::string> shots;
};

// Follows the model through one request.
struct model_state {
    std::vector<line_meaning> lines;
    size_t next = 0;
    int64_t idle_left = 0;

    expected_request request() {
        expected_request expected{false, 0, line_meaning{}, {}};
        if (idle_left > 0) {
            --idle_left;
            return expected;
        }
        for (; next < lines.size(); ++next) {
            const line_meaning& line = lines[next];
            if (line.kind == SHOT) expected.shots.push_back(line.shot);
            if (line.kind == EVENT) {
                expected.event = line;
                ++next;
                return expected;
            }
            if (line.kind == IDLE) {
                idle_left = line.idle - 1;
                ++next;
                return expected;
            }
            if (line.kind == END || line.kind == BAD) {
                expected.ends = true;
                expected.status = line.kind == BAD ? 1 : 0;
                return expected;
            }
        }
        expected.ends = true;  // the end of the file
        return expected;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    write_input(input_path, data, size);
    model_state model;
    for (const std::string& line : split_lines(data, size)) model.lines.push_back(interpret(line));
    restart_memory_events();
    GrMouseInitN(128);
    begin_input();
    for (int request = 0; request < MOST_REQUESTS; ++request) {
        expected_request expected = model.request();
        shots_taken.clear();
        try {
            GrMouseEvent event;
            GrMouseGetEventT(ALL_KINDS, &event, 0);
            require(!expected.ends, "a request handed out something where the script ends");
            require(event.flags == expected.event.flags, "an event of the wrong kinds");
            require(event.buttons == expected.event.buttons, "an event with the wrong buttons held");
            require(event.key == expected.event.key, "an event with the wrong key");
        } catch (const process_end& end) {
            require(expected.ends, "the script ended before its end");
            require(end.status == expected.status, "the script ended with the wrong status");
        }
        require(shots_taken == expected.shots, "the wrong shots on the way");
        if (expected.ends) break;
    }
    restart_memory_events();
    close_leftover_files();
    return 0;
}
