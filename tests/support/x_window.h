// Tests of kessarin in a real window: a virtual X server (Xvfb) of its
// own for each test, the program started in a temporary folder, its
// window found and driven with xdotool, and screenshots of the whole X
// screen (xwd, converted by ImageMagick). A test is skipped when Xvfb or
// one of the tools is not installed. There is no window manager unless a
// test starts one.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/screen.h"
#include "support/temp_folder.h"

// The X server's screen: room for a window of twice a 320 x 200 screen
// and more, beside the window's place.
constexpr int X_SCREEN_WIDTH = 1024, X_SCREEN_HEIGHT = 768;

// The window's geometry on the X screen, as xdotool reports it.
struct window_geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class x_window_test : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts kessarin with args (without its name) in the folder, with
    // standard input from the folder's file input_name ("" for /dev/null),
    // and waits for its window.
    void start_kessarin(const std::vector<std::string>& args, const std::string& input_name = "");

    // Starts a window manager (openbox) on the X server and waits until it
    // has started; false when it is not installed or did not start.
    bool start_window_manager();

    // Runs a shell command; its standard output without the last newlines.
    std::string run(const std::string& command);

    // Looks the window up again (the save command makes a new one), keeps
    // its id in window_id and returns its geometry; an empty id when none.
    window_geometry find_window();

    // Moves and resizes the window, and waits until the X server reports
    // the new geometry.
    void place_window(const window_geometry& wanted);

    // A screenshot of the whole X screen; 0 x 0 when none could be had.
    screen_image take_shot();

    // Takes screenshots until check finds nothing wrong (an empty text),
    // for at most ten seconds; fails with the last complaint otherwise.
    void expect_screen(const std::function<std::string(const screen_image&)>& check, const char* what);

    // What the program wrote so far.
    std::string read_log();

    temp_folder temp;
    const std::string folder = temp.path();
    pid_t server = -1, program = -1, window_manager = -1;
    std::string window_id;

  private:
    void start_x_server();
};
