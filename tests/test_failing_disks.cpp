// Saves that fail on the disk: a missing folder, a read-only file system, a
// full one, and a file-size limit. Each failed save must say why, wait for
// its key and return to the paused run, which goes on; the file of that
// name must stay as it was, and no temporary file may be left behind.
//
// Read-only and full file systems are tiny tmpfs mounts made inside a mount
// namespace of the test's own (unshare -m), so the test needs to be allowed
// to mount there; we run as root, where permissions alone would not stop a
// write. Where unshare or mount is refused, those cases are skipped.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/program_folder.h"
#include "support/screen.h"

namespace {

// The space: large enough that its saved file (400 lines of 400 characters
// and a line end) cannot fit the 16 KiB file system nor the size limit,
// shown with blocks of one pixel so that it fits the 640 x 480 screen.
constexpr int SPACE_SIDE = 400;
const char* const SPACE_SIDE_TEXT = "400";
// Where the space and its centre cell lie on the screen: the origin is
// ((639 - 399) / 2, (479 - 399) / 2), the image's one cell is cell (200, 200).
constexpr int ORIGIN_X = 120, ORIGIN_Y = 40;
constexpr int CENTRE = SPACE_SIDE / 2;
// The state colours of the centre cell at time 0 and 1, and the frame's.
constexpr uint32_t RED = 0xff0000, MAGENTA = 0xff00ff, BLUE = 0x0000ff;

// The file of that name before the save, which a failed save must keep.
const char* const OLD_CONTENT = "an older save of ours\n";

// One case: where the first save goes and how the disk fails under it.
struct disk_case {
    const char* what;
    // Shell lines run before kessarin, inside the mount namespace when
    // needs_mount; $D is the folder that the first save goes into.
    const char* setup;
    bool needs_mount;
    const char* limit;         // a prlimit option for kessarin, or ""
    const char* first_name;    // the name typed in the first save, under $D
    const char* message;       // the failure message, %s standing for the name
    bool old_file;             // $D/out.img holds OLD_CONTENT before the run
    bool second_save_fails;    // a size limit fails every save of this size
};

const disk_case DISK_CASES[] = {
    {"a missing folder", "", false, "", "missing/out.img", "cannot be opened", false, false},
    {"a read-only file system",
     "mount -t tmpfs -o size=64k tmpfs \"$D\" && printf '%s' \"$OLD\" > \"$D/out.img\" && "
     "mount -o remount,ro \"$D\"",
     true, "", "out.img", "cannot be opened", true, false},
    {"a full file system",
     "mount -t tmpfs -o size=16k tmpfs \"$D\" && printf '%s' \"$OLD\" > \"$D/out.img\"", true, "",
     "out.img", "cannot be written", true, false},
    {"a file-size limit", "printf '%s' \"$OLD\" > \"$D/out.img\"", false, "--fsize=20000", "out.img",
     "cannot be written", true, true},
};

// What one run left: its exit status, standard error, the first save's
// folder listed and the old file read inside the namespace, and the shots.
struct disk_run {
    int status = -1;
    std::string error;
    std::string listing;   // "ls -A" of $D after the run
    std::string old_file;  // $D/out.img after the run
    screen_image after_failure;
    screen_image after_step;
};

// Runs the shell script with sh; returns its exit status.
int run_shell(const std::string& folder, const std::string& script) {
    write_file(folder + "/script.sh", script);
    int status = std::system(("sh " + quote_for_shell(folder + "/script.sh")).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// True when this process may make a mount namespace and mount a tmpfs in it.
bool can_mount() {
    temp_folder temp;
    const std::string folder = temp.path();
    std::string script = "mkdir " + quote_for_shell(folder + "/m") + " && unshare -m sh -c " +
                         quote_for_shell("mount -t tmpfs -o size=16k tmpfs " + folder + "/m") +
                         " >/dev/null 2>&1\n";
    return run_shell(folder, script) == 0;
}

// The saved image of time 1: the centre cell in state 3, blanks elsewhere.
std::string image_at_time_one() {
    std::string blank_line(SPACE_SIDE, ' ');
    blank_line += '\n';
    std::string centre_line = blank_line;
    centre_line[CENTRE] = '3';
    std::string image;
    for (int y = 0; y < SPACE_SIDE; ++y) image += y == CENTRE ? centre_line : blank_line;
    return image;
}

// Runs the program in the folder: save into $D/first_name (which fails),
// shot, one step, save into a good folder, shot, end.
disk_run run_failing_save(const disk_case& c, const program_folder& program) {
    const std::string folder = program.folder.path();
    std::string disk = folder + "/disk";
    std::string good = folder + "/good";
    write_file(folder + "/rules", "# a lone red cell turns magenta, then green\n200003\n300004\n");
    write_file(folder + "/one.img", "2\n");
    write_file(folder + "/events",
               "key s\nshot " + folder + "/after_failure.png\nleft\nkey s\nshot " + folder +
                   "/after_step.png\nend\n");
    write_file(folder + "/input", disk + "/" + c.first_name + "\nk" + good + "/out.img\nk");
    std::string command = std::string(KESSARIN_BINARY) + " -rule rules -image one.img -space " +
                          SPACE_SIDE_TEXT + " " + SPACE_SIDE_TEXT + " -pixel 1";
    if (*c.limit != '\0') command = std::string("prlimit ") + c.limit + " -- " + command;
    std::string inner = std::string(c.setup) + (*c.setup != '\0' ? " || exit 99\n" : "") +
                        program.shell_prefix() + command +
                        " <input >output 2>error\necho $? >status\n"
                        "ls -A \"$D\" >listing 2>/dev/null\ncat \"$D/out.img\" >old 2>/dev/null\nexit 0\n";
    std::string script = "export D=" + quote_for_shell(disk) + " OLD=" + quote_for_shell(OLD_CONTENT) +
                         "\nmkdir \"$D\" " + quote_for_shell(good) + " || exit 98\n";
    if (c.old_file && !c.needs_mount) script += "printf '%s' \"$OLD\" > \"$D/out.img\"\n";
    if (c.needs_mount) {
        write_file(folder + "/inner.sh", inner);
        script += "unshare -m sh " + quote_for_shell(folder + "/inner.sh") + "\n";
    } else {
        script += inner;
    }
    disk_run run;
    int shell_status = run_shell(folder, script);
    EXPECT_EQ(shell_status, 0) << c.what << ": the shell around the run failed";
    std::string status = read_file(folder + "/status");
    run.status = status.empty() ? -1 : std::atoi(status.c_str());
    run.error = read_file(folder + "/error");
    run.listing = read_file(folder + "/listing");
    run.old_file = read_file(folder + "/old");
    run.after_failure = read_screen_shot(folder + "/after_failure.png");
    run.after_step = read_screen_shot(folder + "/after_step.png");
    if (!c.second_save_fails) {
        EXPECT_EQ(read_file(good + "/out.img"), image_at_time_one()) << c.what;
    }
    EXPECT_EQ(read_file(folder + "/output"), "") << c.what;
    return run;
}

TEST(FailingDisks, AFailedSaveKeepsTheRunTheOldFileAndLeavesNoTemporary) {
    const bool mounting = can_mount();
    int tried = 0;
    for (const disk_case& c : DISK_CASES) {
        if (c.needs_mount && !mounting) continue;
        ++tried;
        SCOPED_TRACE(c.what);
        program_folder program;
        disk_run run = run_failing_save(c, program);
        std::string first = program.at("disk/") + c.first_name;
        std::string second = c.second_save_fails
                                 ? "Image file \"" + program.at("good/out.img") + "\" " + c.message + ".\n"
                                 : std::string("Finished.\n");
        EXPECT_EQ(run.error, "Writing the spatial image (time=0). File name? Image file \"" + first + "\" " +
                                 c.message + ".\n"
                                 "Press any key.\n"
                                 "Writing the spatial image (time=1). File name? " + second +
                                 "Press any key.\n");
        EXPECT_EQ(run.status, 0) << "the run ends by the event script's end";
        // The old file is kept whole, and nothing else is left in its folder.
        EXPECT_EQ(run.old_file, c.old_file ? OLD_CONTENT : "");
        EXPECT_EQ(run.listing, c.old_file ? "out.img\n" : "");
        // Back in the paused run, the screen rebuilt, and the run steps on.
        EXPECT_EQ(pixel_at(run.after_failure, ORIGIN_X + CENTRE, ORIGIN_Y + CENTRE), RED);
        EXPECT_EQ(pixel_at(run.after_failure, ORIGIN_X - 1, ORIGIN_Y + CENTRE), BLUE);
        EXPECT_EQ(pixel_at(run.after_step, ORIGIN_X + CENTRE, ORIGIN_Y + CENTRE), MAGENTA);
    }
    if (!mounting) GTEST_SKIP() << "unshare -m or mount is not permitted: only " << tried
                                << " of the cases ran";
}

}  // namespace
