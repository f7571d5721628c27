// The real-window fixture (x_window.h).
#include "support/x_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "support/files.h"

namespace {

bool is_on_path(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts a program with its standard input from input (a path), its
// output and errors in a file; returns its pid. It inherits the open
// files of the test, a pipe to report on among them.
pid_t start_program(const std::vector<std::string>& args, const std::string& input, const std::string& log) {
    pid_t pid = fork();
    if (pid == 0) {
        int input_fd = open(input.c_str(), O_RDONLY);
        int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(input_fd, 0);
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

}  // namespace

void x_window_test::SetUp() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "convert"})
        if (!is_on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    start_x_server();
}

void x_window_test::TearDown() {
    for (pid_t pid : {program, window_manager, server}) {
        if (pid <= 0) continue;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

// Xvfb on a free display that it picks itself and reports on a pipe.
void x_window_test::start_x_server() {
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::string screen = std::to_string(X_SCREEN_WIDTH) + "x" + std::to_string(X_SCREEN_HEIGHT) + "x24";
    server = start_program({"Xvfb", "-displayfd", std::to_string(report[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                           "/dev/null", folder + "/xvfb.log");
    close(report[1]);
    char number[16] = {};
    ssize_t got = read(report[0], number, sizeof number - 1);  // blocks until the server is ready
    close(report[0]);
    ASSERT_GT(got, 0) << read_file(folder + "/xvfb.log");
    std::string display = number;
    while (!display.empty() && display.back() == '\n') display.pop_back();
    setenv("DISPLAY", (":" + display).c_str(), 1);
}

void x_window_test::start_kessarin(const std::vector<std::string>& args, const std::string& input_name) {
    unsetenv("GRX20DRV");
    // In the sanitized build: SDL and the libraries it loads and unloads
    // again (D-Bus, X's) lose memory of their own when the window closes,
    // which LeakSanitizer would report as the program's at its exit and
    // end it with status 1. The program's own memory is checked for leaks
    // through the memory driver, in every other test.
    setenv("LSAN_OPTIONS", "detect_leaks=0", 1);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    std::vector<std::string> all = {KESSARIN_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    program = start_program(all, input_name.empty() ? "/dev/null" : folder + "/" + input_name, folder + "/kessarin.log");
    std::string window = run("timeout 20 xdotool search --sync --name '^kessarin$' | head -1");
    ASSERT_FALSE(window.empty()) << read_log();
    window_id = window;
    run("xdotool windowfocus --sync " + window_id);
}

bool x_window_test::start_window_manager() {
    if (!is_on_path("openbox")) return false;
    const std::string ready = folder + "/window-manager-ready";
    // Its log goes into the test's folder, not the user's cache.
    window_manager = start_program({"env", "XDG_CACHE_HOME=" + folder + "/cache", "XDG_CONFIG_HOME=" + folder + "/config",
                                    "openbox", "--startup", "touch " + ready},
                                   "/dev/null", folder + "/openbox.log");
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (access(ready.c_str(), F_OK) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string x_window_test::run(const std::string& command) {
    std::string output_file = folder + "/command.out";
    std::system((command + " > " + output_file + " 2>/dev/null").c_str());
    std::string output = read_file(output_file);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

window_geometry x_window_test::find_window() {
    window_id = run("xdotool search --name '^kessarin$' | head -1");
    window_geometry geometry;
    if (window_id.empty()) return geometry;
    std::istringstream lines(run("xdotool getwindowgeometry --shell " + window_id));
    for (std::string line; std::getline(lines, line);) {
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals + 1 == line.size()) continue;
        std::string name = line.substr(0, equals);
        int value = std::atoi(line.c_str() + equals + 1);
        if (name == "X") geometry.x = value;
        if (name == "Y") geometry.y = value;
        if (name == "WIDTH") geometry.width = value;
        if (name == "HEIGHT") geometry.height = value;
    }
    return geometry;
}

void x_window_test::place_window(const window_geometry& wanted) {
    run("xdotool windowmove --sync " + window_id + " " + std::to_string(wanted.x) + " " + std::to_string(wanted.y));
    run("xdotool windowsize --sync " + window_id + " " + std::to_string(wanted.width) + " " +
        std::to_string(wanted.height));
    window_geometry got;
    for (int attempt = 0; attempt < 100; ++attempt) {
        got = find_window();
        if (got.x == wanted.x && got.y == wanted.y && got.width == wanted.width && got.height == wanted.height) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the window is at " << got.x << ", " << got.y << " of " << got.width << " x " << got.height;
}

screen_image x_window_test::take_shot() {
    run("xwd -root -silent | convert xwd:- " + folder + "/shot.ppm");
    return read_screen_shot(folder + "/shot.ppm");
}

void x_window_test::expect_screen(const std::function<std::string(const screen_image&)>& check, const char* what) {
    std::string complaint;
    for (int attempt = 0; attempt < 100; ++attempt) {
        screen_image shot = take_shot();
        complaint = shot.width == 0 ? "no screenshot" : check(shot);
        if (complaint.empty()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << what << ": " << complaint << "\n" << read_log();
}

std::string x_window_test::read_log() { return read_file(folder + "/kessarin.log"); }
