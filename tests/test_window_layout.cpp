// The window at the size and place the user gives it, for real: kessarin
// on a virtual X server (support/x_window.h), its window moved and resized
// with xdotool. A window at least the screen's size shows it enlarged by a
// whole factor, pixel for pixel a multiple of the memory driver's shot; a
// smaller one shows it shrunk with every line of the frame and the time
// counter kept; and a save brings the window back where it was, maximised
// when it was.
//
// The rule file is empty and the run stays paused on generation 0, so the
// window shows the same picture all along.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "display/graphics_kit/grx_scale.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/screen.h"
#include "support/x_window.h"

namespace {

const char* const IMAGE = "1  3  5  7\n\n2  4  6   222\n          2 2\n          222\n";

// A run on a screen of the size given, the space framed in blue one pixel
// outside the box (frame_x1, frame_y1) to (frame_x2, frame_y2).
struct run_layout {
    int screen_width, screen_height, space_width, space_height, pixel;
    int frame_x1() const { return (screen_width - space_width * pixel) / 2 - 1; }
    int frame_y1() const { return (screen_height - space_height * pixel) / 2 - 1; }
    int frame_x2() const { return frame_x1() + space_width * pixel + 1; }
    int frame_y2() const { return frame_y1() + space_height * pixel + 1; }
    std::vector<std::string> get_args() const {
        return {"-rule", "rules", "-image", "pattern.img", "-time", "-screen", std::to_string(screen_width),
                std::to_string(screen_height), "-space", std::to_string(space_width), std::to_string(space_height),
                "-pixel", std::to_string(pixel)};
    }
};

// Space 100 x 80 of 4 pixels on a 640 x 480 screen: the frame's sides lie
// at columns 119 and 520 and rows 79 and 400.
constexpr run_layout LARGE = {640, 480, 100, 80, 4};
// Space 20 x 10 of 4 pixels on a 320 x 200 screen: twice and three times
// its size fit on the X screen.
constexpr run_layout SMALL = {320, 200, 20, 10, 4};

// The window came back with the geometry it had.
void expect_same_geometry(const window_geometry& back, const window_geometry& before) {
    EXPECT_EQ(back.x, before.x);
    EXPECT_EQ(back.y, before.y);
    EXPECT_EQ(back.width, before.width);
    EXPECT_EQ(back.height, before.height);
}

bool is_blue_dominant(uint32_t colour) {
    int red = (colour >> 16) & 0xff, green = (colour >> 8) & 0xff, blue = colour & 0xff;
    return blue >= 48 && blue > 2 * std::max(red, green);
}

class window_layout_test : public x_window_test {
  protected:
    // Starts kessarin in its window; the first screen shot of the memory
    // driver for the same run is in reference.
    void start(const run_layout& layout, const std::string& input_name = "") {
        write_file(folder + "/rules", "");
        write_file(folder + "/pattern.img", IMAGE);
        write_file(folder + "/events", "shot reference.ppm\nend\n");
        program_result memory = run_kessarin(layout.get_args(), "",
                                             {{"GRX20DRV", "memory"}, {"GRX20EVENTS", folder + "/events"}}, folder);
        ASSERT_EQ(memory.exit_status, 0) << memory.error;
        reference = read_screen_shot(folder + "/reference.ppm");
        ASSERT_EQ(reference.width, layout.screen_width);
        start_kessarin(layout.get_args(), input_name);
    }

    // A check that the window shows picture, laid out in a drawing area of
    // the window's size, on black.
    std::function<std::string(const screen_image&)> expect_picture(const window_geometry& window,
                                                                   const grx_layout& layout,
                                                                   const screen_image& picture) {
        return [=](const screen_image& shot) -> std::string {
            for (int y = 0; y < window.height; ++y)
                for (int x = 0; x < window.width; ++x) {
                    bool inside = x >= layout.x && x < layout.x + layout.width && y >= layout.y &&
                                  y < layout.y + layout.height;
                    uint32_t expected = inside ? pixel_at(picture, x - layout.x, y - layout.y) : 0;
                    uint32_t got = pixel_at(shot, window.x + x, window.y + y);
                    if (got != expected) {
                        std::ostringstream text;
                        text << "window pixel (" << x << ", " << y << ") is " << std::hex << got << ", expected "
                             << expected;
                        return text.str();
                    }
                }
            return "";
        };
    }

    void check_save_keeps_the_place(bool managed);

    // Saves through "s" (standard input answers) and waits until the new
    // window is there and the save waits for its key; false when it never
    // came. window_id names the new window afterwards.
    bool save_and_find_the_new_window();

    // Whether the window manager reports window_id maximised both ways.
    bool is_maximised() {
        std::string state = run("xprop -id " + window_id + " _NET_WM_STATE");
        return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    }

    screen_image reference;
};

// The reference shot as the kit's screen: its colours as palette indices.
struct indexed_shot {
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> palette = std::vector<uint32_t>(256, 0);
};

indexed_shot index_colours(const screen_image& shot) {
    indexed_shot indexed;
    int used = 0;
    for (uint32_t colour : shot.rgb) {
        int index = static_cast<int>(std::find(indexed.palette.begin(), indexed.palette.begin() + used, colour) -
                                     indexed.palette.begin());
        if (index == used) indexed.palette[used++] = colour;
        indexed.pixels.push_back(static_cast<uint8_t>(index));
    }
    return indexed;
}

// The screen enlarged k times: each pixel a k x k square.
screen_image enlarge(const screen_image& shot, int k) {
    screen_image large{shot.width * k, shot.height * k, {}};
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x) large.rgb.push_back(pixel_at(shot, x / k, y / k));
    return large;
}

TEST_F(window_layout_test, a_window_larger_than_the_screen_shows_it_by_a_whole_factor) {
    start(SMALL);
    if (HasFatalFailure()) return;
    struct size_case {
        int width, height, factor;
    };
    // Exactly twice; twice with bars of 10 pixels; three times with bars.
    for (const size_case& size : {size_case{640, 400, 2}, size_case{661, 421, 2}, size_case{1000, 700, 3}}) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        window_geometry window{10, 10, size.width, size.height};
        place_window(window);
        grx_layout layout = plan_window_layout(SMALL.screen_width, SMALL.screen_height, size.width, size.height);
        ASSERT_EQ(layout.factor, size.factor);
        expect_screen(expect_picture(window, layout, enlarge(reference, size.factor)), "enlarged");
    }
}

// The frame's four sides each show near their place, shrunk, at a quarter,
// half and three quarters of their length; the counter's area is not
// empty; and the whole picture is the screen's box-filtered shrink.
TEST_F(window_layout_test, a_window_smaller_than_the_screen_keeps_the_frame_and_the_counter) {
    start(LARGE);
    if (HasFatalFailure()) return;
    indexed_shot indexed = index_colours(reference);
    grx_indexed_picture screen{indexed.pixels.data(), reference.width, reference.height, indexed.palette.data()};
    for (window_geometry window : {window_geometry{40, 30, 400, 300}, window_geometry{40, 30, 517, 333}}) {
        SCOPED_TRACE(std::to_string(window.width) + " x " + std::to_string(window.height));
        place_window(window);
        grx_layout layout = plan_window_layout(LARGE.screen_width, LARGE.screen_height, window.width, window.height);
        ASSERT_EQ(layout.factor, 0);
        double scale = static_cast<double>(layout.width) / LARGE.screen_width;
        auto window_pixel = [&](const screen_image& shot, double screen_x, double screen_y, int dx, int dy) {
            return pixel_at(shot, window.x + layout.x + static_cast<int>(screen_x * scale) + dx,
                            window.y + layout.y + static_cast<int>(screen_y * scale) + dy);
        };
        expect_screen(
            [&](const screen_image& shot) -> std::string {
                for (double part : {0.25, 0.5, 0.75}) {
                    double along_x = LARGE.frame_x1() + part * (LARGE.frame_x2() - LARGE.frame_x1());
                    double along_y = LARGE.frame_y1() + part * (LARGE.frame_y2() - LARGE.frame_y1());
                    struct side {
                        const char* name;
                        double x, y;
                        int dx, dy;  // across the side
                    };
                    for (const side& s : {side{"top", along_x, double(LARGE.frame_y1()), 0, 1},
                                          side{"bottom", along_x, double(LARGE.frame_y2()), 0, 1},
                                          side{"left", double(LARGE.frame_x1()), along_y, 1, 0},
                                          side{"right", double(LARGE.frame_x2()), along_y, 1, 0}}) {
                        bool found = false;
                        for (int d = -1; d <= 1; ++d)
                            found |= is_blue_dominant(window_pixel(shot, s.x, s.y, d * s.dx, d * s.dy));
                        if (!found) return std::string("no ") + s.name + " side at " + std::to_string(part);
                    }
                }
                int bright = 0;
                for (int y = 0; y < 14; ++y)
                    for (int x = 0; x < 96; ++x) bright += (window_pixel(shot, x, y, 0, 0) & 0xff) >= 128;
                return bright >= 40 ? "" : "the counter is empty";
            },
            "frame and counter");
        screen_image shrunk{layout.width, layout.height, std::vector<uint32_t>(size_t(layout.width) * layout.height)};
        shrink_screen_area(&screen, layout.width, layout.height, grx_area{0, 0, layout.width - 1, layout.height - 1},
                           shrunk.rgb.data(), layout.width);
        expect_screen(expect_picture(window, layout, shrunk), "the shrunk picture");
    }
}

// The cells of IMAGE in a space of 20 x 10, as a save writes them: one
// line a row, a blank for each cell of state 0.
std::string get_saved_image() {
    std::vector<std::string> rows(SMALL.space_height, std::string(SMALL.space_width, ' '));
    std::istringstream lines(IMAGE);
    std::string line;
    for (int row = 0; std::getline(lines, line); ++row)
        for (size_t column = 0; column < line.size(); ++column) rows[3 + row][4 + column] = line[column];
    std::string text;
    for (const std::string& row : rows) text += row + "\n";
    return text;
}

// Standard input answers the save's name and its key (a file, read as one
// stream); the window that comes back has the place and size the user gave
// the one before, shows the picture laid out for that size, and the file
// holds the generation. Under a window manager, which puts a new window's
// frame where the window was asked to be, a window that came back at the
// place asked would lie its frame's width further down and right after
// every save.
void window_layout_test::check_save_keeps_the_place(bool managed) {
    write_file(folder + "/answers", "saved.img\nk");
    start(SMALL, "answers");
    if (HasFatalFailure()) return;
    window_geometry placed{210, 140, 503, 317};
    if (managed) {
        // The window manager may adjust the place (by its frame): the place
        // the window settles at is the user's.
        run("xdotool windowmove --sync " + window_id + " 210 140");
        run("xdotool windowsize --sync " + window_id + " 503 317");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        placed = find_window();
        run("xdotool windowfocus --sync " + window_id);
    } else {
        place_window(placed);
    }
    ASSERT_TRUE(save_and_find_the_new_window()) << read_log();
    std::this_thread::sleep_for(std::chrono::milliseconds(managed ? 500 : 0));
    window_geometry back = find_window();
    expect_same_geometry(back, placed);
    EXPECT_EQ(read_file(folder + "/saved.img"), get_saved_image()) << read_log();
    // (The window manager's frame covers the window's edges: the picture is
    // checked without one.)
    grx_layout layout = plan_window_layout(SMALL.screen_width, SMALL.screen_height, placed.width, placed.height);
    if (!managed) expect_screen(expect_picture(back, layout, enlarge(reference, layout.factor)), "after the save");
    int status = 0;
    EXPECT_EQ(waitpid(program, &status, WNOHANG), 0) << "kessarin ended: " << read_log();
}

bool window_layout_test::save_and_find_the_new_window() {
    const std::string first_window = window_id;
    run("xdotool key s");
    for (int attempt = 0; attempt < 100; ++attempt) {
        find_window();
        if (!window_id.empty() && window_id != first_window && read_log().find("Press any key.") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

TEST_F(window_layout_test, a_save_brings_the_window_back_where_it_was) { check_save_keeps_the_place(false); }

TEST_F(window_layout_test, a_save_brings_the_window_back_where_it_was_under_a_window_manager) {
    if (!start_window_manager()) GTEST_SKIP() << "openbox is not installed or did not start";
    check_save_keeps_the_place(true);
}

// A window the user maximised comes back maximised, at the same size.
TEST_F(window_layout_test, a_save_keeps_a_maximised_window_maximised) {
    if (run("command -v wmctrl && command -v xprop").empty()) GTEST_SKIP() << "wmctrl or xprop is not installed";
    if (!start_window_manager()) GTEST_SKIP() << "openbox is not installed or did not start";
    write_file(folder + "/answers", "saved.img\nk");
    start(SMALL, "answers");
    if (HasFatalFailure()) return;
    run("wmctrl -i -r " + window_id + " -b add,maximized_vert,maximized_horz");
    for (int attempt = 0; attempt < 50 && !is_maximised(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(is_maximised()) << "the window manager did not maximise the window";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    window_geometry maximised = find_window();
    run("xdotool windowfocus --sync " + window_id);
    ASSERT_TRUE(save_and_find_the_new_window()) << read_log();
    for (int attempt = 0; attempt < 50 && !is_maximised(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(is_maximised()) << "the window came back not maximised";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    window_geometry back = find_window();
    expect_same_geometry(back, maximised);
    EXPECT_EQ(read_file(folder + "/saved.img"), get_saved_image()) << read_log();
}

}  // namespace
