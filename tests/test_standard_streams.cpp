// The standard streams when they are not what a program expects: a message
// stream whose reader has gone or whose disk is full loses its messages and
// the run and its save go on; a standard descriptor that is closed at
// start-up gets /dev/null, so that no file the program opens takes its place.
//
// Each case runs the real program on the memory driver, started here with
// the descriptors set up by hand and with SIGPIPE at its default (the test
// runner ignores it, and an ignored signal would be inherited).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/temp_folder.h"

namespace {

// What each of the descriptors 0 to 2 of the program is.
enum stream_setup { FROM_FILE, TO_FILE, CLOSED, DEV_FULL, PIPE_WITHOUT_READER };

class standard_streams_test : public testing::Test {
  protected:
    void TearDown() override {
        if (running > 0) {
            kill(running, SIGKILL);
            waitpid(running, nullptr, 0);
        }
    }

    // Starts kessarin in the folder on the default example with the event
    // script; descriptor i is set up as streams[i] (files: input, output,
    // errors in the folder). Returns the process id.
    pid_t start(const std::vector<std::string>& args, const std::string& script, const std::string& input,
                const stream_setup streams[3]) {
        write_file(folder + "/events", script);
        write_file(folder + "/input", input);
        int without_reader[2];
        if (pipe(without_reader) != 0) std::abort();
        pid_t pid = fork();
        if (pid == 0) {
            signal(SIGPIPE, SIG_DFL);
            close(without_reader[0]);
            const char* files[3] = {"input", "output", "errors"};
            for (int fd = 0; fd < 3; ++fd) {
                int opened = -1;
                std::string path = folder + "/" + files[fd];
                if (streams[fd] == FROM_FILE) opened = open(path.c_str(), O_RDONLY);
                if (streams[fd] == TO_FILE) opened = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (streams[fd] == DEV_FULL) opened = open("/dev/full", O_WRONLY);
                if (streams[fd] == PIPE_WITHOUT_READER) opened = dup(without_reader[1]);
                if (opened >= 0) {
                    dup2(opened, fd);
                    if (opened != fd) close(opened);
                } else {
                    close(fd);
                }
            }
            close(without_reader[1]);
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv("GRX20DRV", "memory", 1);
            setenv("GRX20EVENTS", (folder + "/events").c_str(), 1);
            std::vector<std::string> words = {KESSARIN_BINARY, "-rule", KESSARIN_SOURCE_DIR "/examples/rulekess",
                                              "-image", KESSARIN_SOURCE_DIR "/examples/13-2.img"};
            words.insert(words.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            execv(KESSARIN_BINARY, argv.data());
            _exit(127);
        }
        close(without_reader[0]);
        close(without_reader[1]);
        running = pid;
        return pid;
    }

    // Waits for the program's end: its exit status, or 128 + its signal.
    int wait_for_end() {
        int status = 0;
        waitpid(running, &status, 0);
        running = -1;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }

    // Where the program's descriptor fd points, as /proc shows it.
    std::string get_descriptor_target(pid_t pid, int fd) {
        std::error_code error;
        auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
        return error ? "" : target.string();
    }

    temp_folder place;
    const std::string folder = place.path();
    pid_t running = -1;
};

// The save of one generation of the default space, 200 x 200 cells: 200
// lines of 200 characters and a line end.
constexpr size_t SAVED_SIZE = 200 * 201;

TEST_F(standard_streams_test, lost_messages_cost_neither_the_run_nor_the_save) {
    struct message_case {
        const char* what;
        stream_setup output, errors;
    };
    const message_case cases[] = {
        {"errors into a pipe whose reader has gone", TO_FILE, PIPE_WITHOUT_READER},
        {"errors onto a full disk", TO_FILE, DEV_FULL},
        {"output and errors into pipes whose readers have gone", PIPE_WITHOUT_READER, PIPE_WITHOUT_READER},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder + "/saved.img");
        const stream_setup streams[3] = {FROM_FILE, c.output, c.errors};
        // A step, then a save (its prompt, "Finished." and "Press any key." are
        // all lost), then a second save, so the run went on after the first.
        start({}, "left\nidle 5\nkey s\nkey s\nend\n", "saved.img\nkagain.img\nk", streams);
        EXPECT_EQ(wait_for_end(), 0);
        EXPECT_EQ(std::filesystem::file_size(folder + "/saved.img"), SAVED_SIZE);
        EXPECT_EQ(read_file(folder + "/again.img"), read_file(folder + "/saved.img"));
    }
}

TEST_F(standard_streams_test, the_usage_text_into_a_pipe_whose_reader_has_gone_ends_with_status_zero) {
    const stream_setup streams[3] = {FROM_FILE, PIPE_WITHOUT_READER, TO_FILE};
    start({"-h"}, "", "", streams);
    EXPECT_EQ(wait_for_end(), 0);
}

// Each closed descriptor is /dev/null once the run has started, and the
// event file, opened at the first request, gets a descriptor of its own.
TEST_F(standard_streams_test, closed_standard_descriptors_get_dev_null) {
    const stream_setup cases[][3] = {
        {CLOSED, TO_FILE, TO_FILE}, {FROM_FILE, CLOSED, TO_FILE}, {FROM_FILE, TO_FILE, CLOSED}, {CLOSED, CLOSED, CLOSED}};
    for (const auto& streams : cases) {
        SCOPED_TRACE(testing::Message() << "closed: " << (streams[0] == CLOSED ? "0 " : "") << (streams[1] == CLOSED ? "1 " : "")
                                        << (streams[2] == CLOSED ? "2" : ""));
        pid_t pid = start({}, "idle 2147483647\n", "", streams);  // paused for ever
        int event_fd = -1;
        for (int attempt = 0; attempt < 1000 && event_fd < 0; ++attempt) {
            for (int fd = 0; fd < 16; ++fd)
                if (get_descriptor_target(pid, fd) == folder + "/events") event_fd = fd;
            if (event_fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_GE(event_fd, 3);
        for (int fd = 0; fd < 3; ++fd) {
            if (streams[fd] == CLOSED) {
                EXPECT_EQ(get_descriptor_target(pid, fd), "/dev/null") << "descriptor " << fd;
            }
        }
        kill(pid, SIGKILL);
        wait_for_end();
    }
}

// With standard input closed, the event file must not become the typed
// input: the save dialog reads the end of input and cancels.
TEST_F(standard_streams_test, with_standard_input_closed_the_save_dialog_reads_nothing) {
    const stream_setup streams[3] = {CLOSED, TO_FILE, TO_FILE};
    start({}, "key s\nidle 1\nend\n", "", streams);
    EXPECT_EQ(wait_for_end(), 0);
    std::string errors = read_file(folder + "/errors");
    EXPECT_NE(errors.find("File name? Cancelled.\nPress any key.\n"), std::string::npos) << errors;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"errors", "events", "input", "output"}));
}

}  // namespace
