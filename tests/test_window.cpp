// The window driver for real: kessarin in an SDL window on a virtual X
// server (Xvfb), driven by real clicks and keys (xdotool), checked against
// the X server's own screenshot (xwd, converted by ImageMagick). Skipped
// when Xvfb or the other tools are not installed (support/x_window.h).
//
// The rule file is empty, so the built-in completion alone rules: every
// non-zero cell with no 8 beside it becomes 8 and then 0. The image holds
// lone cells of states 1 to 7 and a closed ring of 2s.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/screen.h"
#include "support/x_window.h"

// Last: its macros (None, Bool, Status) would rewrite the headers above.
#include <X11/Xlib.h>  // the types of a window manager's message; the library is loaded

namespace {

// The layout: a space of 20 x 10 cells of 4 pixels on a 320 x 200 screen
// lies at (120, 80); the image of 13 x 5 cells is placed with its top left
// cell at (4, 3).
constexpr int ORIGIN_X = 120, ORIGIN_Y = 80, PIXEL = 4, SPACE_W = 20, SPACE_H = 10;
constexpr uint32_t BLACK = 0x000000, BLUE = 0x0000ff, RED = 0xff0000, YELLOW = 0xffff00, GREY = 0x808080;
const uint32_t STATE_COLOUR[9] = {0x000000, 0x0000ff, 0xff0000, 0xff00ff, 0x00ff00,
                                  0x00ffff, 0xffff00, 0xffffff, 0x808080};
const char* const IMAGE = "1  3  5  7\n\n2  4  6   222\n          2 2\n          222\n";

struct placed_cell {
    int x, y, state;
    bool ring;
};

// The cells of IMAGE as placed in the space.
std::vector<placed_cell> get_image_cells() {
    std::vector<placed_cell> cells;
    std::istringstream lines(IMAGE);
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row)
        for (int column = 0; column < static_cast<int>(line.size()); ++column)
            if (line[column] != ' ') cells.push_back({4 + column, 3 + row, line[column] - '0', column >= 10});
    return cells;
}

class window_test : public x_window_test {
  protected:
    // Starts kessarin on IMAGE and finds its window's position on the X screen.
    void start_kessarin() {
        write_file(folder + "/rules", "");
        write_file(folder + "/pattern.img", IMAGE);
        x_window_test::start_kessarin({"-rule", "rules", "-image", "pattern.img", "-space", std::to_string(SPACE_W),
                                       std::to_string(SPACE_H), "-pixel", std::to_string(PIXEL), "-screen", "320",
                                       "200", "-time"});
        if (HasFatalFailure()) return;
        window_geometry geometry = find_window();
        window_x = geometry.x;
        window_y = geometry.y;
    }

    // The X server takes the move before the click; no --sync, which would
    // wait in vain when the pointer is there already.
    void click(int button) {
        run("xdotool mousemove " + std::to_string(window_x + ORIGIN_X + 10) + " " +
            std::to_string(window_y + ORIGIN_Y + 10) + " click " + std::to_string(button));
    }

    void press(const std::string& key) { run("xdotool key " + key); }

    // The window's pixel at (x, y) of its drawing surface.
    uint32_t get_pixel(const screen_image& shot, int x, int y) { return pixel_at(shot, window_x + x, window_y + y); }

    // The colour of the centre of the block of cell (x, y).
    uint32_t get_cell_colour(const screen_image& shot, int x, int y) {
        return get_pixel(shot, ORIGIN_X + x * PIXEL + PIXEL / 2, ORIGIN_Y + y * PIXEL + PIXEL / 2);
    }

    // A check that the frame is blue and every cell of the space shows the
    // colour that colour_of gives it.
    std::function<std::string(const screen_image&)> expect_cells(std::function<uint32_t(int, int)> colour_of) {
        return [this, colour_of](const screen_image& shot) -> std::string {
            if (get_pixel(shot, ORIGIN_X - 1, ORIGIN_Y - 1) != BLUE ||
                get_pixel(shot, ORIGIN_X + SPACE_W * PIXEL, ORIGIN_Y + SPACE_H * PIXEL) != BLUE)
                return "the frame is not blue";
            for (int y = 0; y < SPACE_H; ++y)
                for (int x = 0; x < SPACE_W; ++x)
                    if (get_cell_colour(shot, x, y) != colour_of(x, y)) {
                        std::ostringstream text;
                        text << "cell (" << x << ", " << y << ") is " << std::hex << get_cell_colour(shot, x, y)
                             << ", expected " << colour_of(x, y);
                        return text.str();
                    }
            return "";
        };
    }

    // The colour of cell (x, y) when each image cell shows colour(cell).
    static std::function<uint32_t(int, int)> image_colours(std::function<uint32_t(const placed_cell&)> colour) {
        return [colour](int x, int y) {
            for (const placed_cell& cell : get_image_cells())
                if (cell.x == x && cell.y == y) return colour(cell);
            return BLACK;
        };
    }

    int window_x = 0, window_y = 0;
};

TEST_F(window_test, clicks_and_keys_drive_the_run_in_a_real_window) {
    start_kessarin();
    if (HasFatalFailure()) return;
    auto first_generation = image_colours([](const placed_cell& c) { return STATE_COLOUR[c.state]; });
    expect_screen(expect_cells(first_generation), "paused on generation 0");
    expect_screen(
        [this](const screen_image& shot) -> std::string {
            int white = 0;
            for (int y = 0; y <= 14; ++y)
                for (int x = 0; x <= 96; ++x) {
                    uint32_t colour = get_pixel(shot, x, y);
                    if (colour != BLACK && colour != 0xffffff) return "the time counter is not black and white";
                    white += colour == 0xffffff;
                }
            return white > 50 ? "" : "no time counter";
        },
        "time counter");

    press("x");  // ring highlighting: the ring of 2s in the colour of state 6, the lone 2 stays red
    expect_screen(expect_cells(image_colours([](const placed_cell& c) { return c.ring ? YELLOW : STATE_COLOUR[c.state]; })),
                  "rings highlighted");
    press("x");
    expect_screen(expect_cells(first_generation), "rings no longer highlighted");

    click(1);  // one step: every cell turns 8
    auto second_generation = image_colours([](const placed_cell&) { return GREY; });
    expect_screen(expect_cells(second_generation), "one step");

    press("v");  // drawing off: black inside the frame
    expect_screen(expect_cells([](int, int) { return BLACK; }), "drawing off");
    press("shift+v");  // "V" is no command: the next "v" switches drawing on
    press("v");
    expect_screen(expect_cells(second_generation), "drawing on again");

    click(3);  // resumed: the 8s clear and the space stays empty
    expect_screen(expect_cells([](int, int) { return BLACK; }), "resumed");
    click(3);
    int status = 0;
    EXPECT_EQ(waitpid(program, &status, WNOHANG), 0) << "kessarin ended: " << read_file(folder + "/kessarin.log");
}

// How many saves the program has started so far.
int count_saves(const std::string& log) {
    int saves = 0;
    for (size_t at = log.find("File name?"); at != std::string::npos; at = log.find("File name?", at + 1)) ++saves;
    return saves;
}

// A held "s" saves once, however long it is held. Standard input is at its
// end, so each save is cancelled at once and the window comes back while
// the key is still down: there the X server's repeats of the key reach a
// window that never saw it pressed. Held with "keydown", or left held when
// the release that "key --window" sends after the press cannot reach the
// window that the save closed. Once the key is released, the next press
// saves again.
TEST_F(window_test, a_held_key_enters_the_queue_once) {
    start_kessarin();
    if (HasFatalFailure()) return;
    const std::string log = folder + "/kessarin.log";
    // Each save opens a new window: the one to send to is looked up again.
    const char* const holds[] = {"xdotool keydown s", "xdotool key --window WINDOW s"};
    int expected = 0;
    for (const char* hold : holds) {
        SCOPED_TRACE(hold);
        std::string command = hold;
        size_t at = command.find("WINDOW");
        if (at != std::string::npos) command.replace(at, 6, run("xdotool search --name '^kessarin$' | head -1"));
        run(command);
        ++expected;
        // The server repeats a held key after 660 ms, 25 times a second.
        for (int i = 0; i < 30 && count_saves(read_file(log)) < expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_EQ(count_saves(read_file(log)), expected) << read_file(log);
        run("xdotool keyup s");
    }
    run("xdotool key s");
    ++expected;
    for (int i = 0; i < 50 && count_saves(read_file(log)) < expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(count_saves(read_file(log)), expected) << read_file(log);
    int status = 0;
    EXPECT_EQ(waitpid(program, &status, WNOHANG), 0) << "kessarin ended: " << read_file(log);
}

// Sends the window what a window manager sends when its close button is
// pressed (WM_DELETE_WINDOW), through the X library loaded for the test.
// Returns false when the library cannot be had.
bool send_close(const std::string& window) {
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return false;
    auto open_display = reinterpret_cast<Display* (*)(const char*)>(dlsym(library, "XOpenDisplay"));
    auto intern_atom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(library, "XInternAtom"));
    auto send_event = reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(library, "XSendEvent"));
    auto close_display = reinterpret_cast<int (*)(Display*)>(dlsym(library, "XCloseDisplay"));
    Display* display = open_display != nullptr ? open_display(nullptr) : nullptr;
    if (display == nullptr || intern_atom == nullptr || send_event == nullptr || close_display == nullptr) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = intern_atom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(intern_atom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    send_event(display, event.xclient.window, False, NoEventMask, &event);
    close_display(display);  // flushes the event to the server
    return true;
}

// Closing the window ends the run with status 0: paused, and running under
// a cap of one generation a second, where the close comes while the
// driver waits for the next generation's turn.
TEST_F(window_test, closing_the_window_ends_the_run_with_status_0) {
    struct close_case {
        const char* rate;
        bool running;
    };
    for (const close_case& c : {close_case{"", false}, close_case{"1", true}}) {
        SCOPED_TRACE(std::string("KESSARIN_RATE=") + c.rate);
        setenv("KESSARIN_RATE", c.rate, 1);
        start_kessarin();
        unsetenv("KESSARIN_RATE");
        if (HasFatalFailure()) return;
        if (c.running) click(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(send_close(window_id)) << "no X library";
        int status = -1;
        pid_t ended = 0;
        for (int i = 0; i < 100 && (ended = waitpid(program, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_EQ(ended, program) << "still running after the close: " << read_log();
        program = -1;
        ASSERT_TRUE(WIFEXITED(status)) << read_log();
        EXPECT_EQ(WEXITSTATUS(status), 0) << read_log();
    }
}

}  // namespace
