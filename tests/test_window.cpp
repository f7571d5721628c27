// The window driver for real: kessarin in an SDL window on a virtual X
// server (Xvfb), driven by real clicks and keys (xdotool), checked against
// the X server's own screenshot (xwd, converted by ImageMagick). Skipped
// when Xvfb or the other tools are not installed.
//
// The rule file is empty, so the built-in completion alone rules: every
// non-zero cell with no 8 beside it becomes 8 and then 0. The image holds
// lone cells of states 1 to 7 and a closed ring of 2s.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/screen.h"
#include "support/temp_folder.h"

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

bool is_on_path(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with its output and errors in a file; returns its pid.
// It inherits the open files of the test, a pipe to report on among them.
pid_t start_program(const std::vector<std::string>& args, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_RDONLY);
        int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(null_fd, 0);
        dup2(log_fd, 1);
        dup2(log_fd, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

class window_test : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
            if (!is_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
        start_x_server();
    }

    void TearDown() override {
        for (pid_t pid : {program, server}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    // Xvfb on a free display that it picks itself and reports on a pipe.
    void start_x_server() {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        server = start_program({"Xvfb", "-displayfd", std::to_string(report[1]), "-screen", "0", "640x480x24",
                                "-nolisten", "tcp"},
                               folder + "/xvfb.log");
        close(report[1]);
        char number[16] = {};
        ssize_t got = read(report[0], number, sizeof number - 1);  // blocks until the server is ready
        close(report[0]);
        ASSERT_GT(got, 0) << read_file(folder + "/xvfb.log");
        std::string display = number;
        while (!display.empty() && display.back() == '\n') display.pop_back();
        setenv("DISPLAY", (":" + display).c_str(), 1);
    }

    // Starts kessarin and finds its window's position on the root window.
    void start_kessarin() {
        write_file(folder + "/rules", "");
        write_file(folder + "/pattern.img", IMAGE);
        unsetenv("GRX20DRV");
        ASSERT_EQ(chdir(folder.c_str()), 0);
        program = start_program({KESSARIN_BINARY, "-rule", "rules", "-image", "pattern.img", "-space",
                                 std::to_string(SPACE_W), std::to_string(SPACE_H), "-pixel", std::to_string(PIXEL),
                                 "-screen", "320", "200", "-time"},
                                folder + "/kessarin.log");
        std::string window = run("timeout 20 xdotool search --sync --name '^kessarin$' | head -1");
        ASSERT_FALSE(window.empty()) << read_file(folder + "/kessarin.log");
        window_id = window;
        std::istringstream geometry(run("xdotool getwindowgeometry --shell " + window_id));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("X=", 0) == 0) window_x = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) window_y = std::stoi(line.substr(2));
        }
        run("xdotool windowfocus --sync " + window_id);
    }

    std::string run(const std::string& command) {
        std::string output_file = folder + "/command.out";
        std::system((command + " > " + output_file + " 2>/dev/null").c_str());
        std::string output = read_file(output_file);
        while (!output.empty() && output.back() == '\n') output.pop_back();
        return output;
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

    // Takes screenshots until check finds nothing wrong (an empty text), for
    // at most ten seconds; fails with the last complaint otherwise.
    void expect_screen(const std::function<std::string(const screen_image&)>& check, const char* what) {
        std::string complaint;
        for (int attempt = 0; attempt < 100; ++attempt) {
            run("xwd -root -silent | convert xwd:- " + folder + "/shot.ppm");
            screen_image shot = read_screen_shot(folder + "/shot.ppm");
            complaint = shot.width == 0 ? "no screenshot" : check(shot);
            if (complaint.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << what << ": " << complaint << "\n" << read_file(folder + "/kessarin.log");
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

    temp_folder temp;
    const std::string folder = temp.path();
    pid_t server = -1, program = -1;
    std::string window_id;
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

}  // namespace
