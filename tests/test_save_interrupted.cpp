// A save ended from outside: the built program is stopped while its save
// has the new file open, sent a signal that ends it, and let go on. The
// folder of the save must then hold the old file as it was and nothing
// else, whichever signal ended it (SIGKILL too, where the file system can
// make files without a name).
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A space whose saved file (16 MiB) takes long enough to write that the
// save is caught while under way; one pixel a cell on a screen just larger.
// The buffered save writes it in a few tens of milliseconds, so on a busy
// machine a run may miss it now and then.
const char* const SPACE_WIDTH = "4096";
const char* const SPACE_HEIGHT = "4096";
const char* const SCREEN_WIDTH = "4200";
const char* const SCREEN_HEIGHT = "4200";
// How many runs may miss the save (it ended before it was seen) before the
// case is given up as not catchable on this machine.
constexpr int RUNS_PER_CASE = 100;

const std::string OLD_CONTENT = "an earlier save\n";

struct scoped_folder {
    temp_folder folder;
    const std::string path = folder.path();
};

// Starts the program on the memory driver: its event script saves at once
// into disk/out.img, answers the key wait and ends.
pid_t start_saving_program(const std::string& folder) {
    pid_t child = fork();
    if (child != 0) return child;
    int input = open((folder + "/input").c_str(), O_RDONLY);
    int output = open((folder + "/output").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    setenv("GRX20DRV", "memory", 1);
    setenv("GRX20EVENTS", "events", 1);
    execl(KESSARIN_BINARY, KESSARIN_BINARY, "-rule", "rules", "-image", "one.img", "-space", SPACE_WIDTH,
          SPACE_HEIGHT, "-screen", SCREEN_WIDTH, SCREEN_HEIGHT, "-pixel", "1", static_cast<char*>(nullptr));
    _exit(127);
}

// What the process has open in the save's folder other than the old file
// and the folder itself: the new file being written, or "".
std::string find_new_file(pid_t process, const std::string& disk) {
    std::string fds = "/proc/" + std::to_string(process) + "/fd";
    DIR* listing = opendir(fds.c_str());
    if (listing == nullptr) return {};
    std::string found;
    while (dirent* entry = readdir(listing)) {
        char target[4096];
        ssize_t length = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        std::string link(target, static_cast<size_t>(length));
        if (link.rfind(disk + "/", 0) == 0 && link != disk + "/out.img") found = link;
    }
    closedir(listing);
    return found;
}

// How one run went.
enum run_result {
    MISSED,      // the save ended before it was caught
    CAUGHT,      // caught with the new file open, and ended by the signal
    NAMED_FILE,  // caught, but SIGKILL cannot help a file that has a name: let go
};

// One run: catches the save with the new file open, stops the process,
// sends the signal and lets it go on.
run_result interrupt_one_save(const std::string& folder, int signal_number) {
    const std::string disk = folder + "/disk";
    pid_t child = start_saving_program(folder);
    run_result result = MISSED;
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) return MISSED;
        if (find_new_file(child, disk).empty()) continue;
        kill(child, SIGSTOP);
        waitpid(child, &status, WUNTRACED);
        std::string open_file = find_new_file(child, disk);
        bool unnamed = open_file.find(" (deleted)") != std::string::npos;
        if (!open_file.empty()) result = signal_number == SIGKILL && !unnamed ? NAMED_FILE : CAUGHT;
        if (result == CAUGHT) kill(child, signal_number);
        kill(child, SIGCONT);
        break;
    }
    waitpid(child, &status, 0);
    if (result == CAUGHT) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << "status " << status;
    }
    return result;
}

TEST(SaveInterrupted, ASignalDuringTheSaveLeavesOnlyTheOldFile) {
    std::string skipped;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal_number));
        scoped_folder folder;
        fs::create_directory(folder.path + "/disk");
        write_file(folder.path + "/rules", "# a lone red cell turns magenta, then green\n200003\n300004\n");
        write_file(folder.path + "/one.img", "2\n");
        write_file(folder.path + "/events", "key s\nend\n");
        write_file(folder.path + "/input", folder.path + "/disk/out.img\nk");
        run_result result = MISSED;
        for (int run = 0; run < RUNS_PER_CASE && result == MISSED; ++run) {
            write_file(folder.path + "/disk/out.img", OLD_CONTENT);
            result = interrupt_one_save(folder.path, signal_number);
        }
        if (result == NAMED_FILE) {
            skipped = "this file system makes no files without a name, which SIGKILL needs";
            continue;
        }
        ASSERT_EQ(result, CAUGHT) << "the save was never caught under way";
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path + "/disk")) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{"out.img"});
        EXPECT_EQ(read_file(folder.path + "/disk/out.img"), OLD_CONTENT);
    }
    if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
