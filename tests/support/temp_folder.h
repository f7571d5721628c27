// A temporary folder for one test: made fresh under the system's temporary
// folder ($TMPDIR, else /tmp) and removed with everything in it when the
// test is done with it, also when the test fails (rights that a test took
// away inside are given back first). With the environment
// variable KESSARIN_KEEP_TEST_FILES set (to anything) the folder is kept
// and its path is written on standard error, which shows in the test's
// output, so that a failing run can be looked at afterwards.
#pragma once

#include <string>
#include <sys/types.h>

// Who must be able to reach the folder: its owner only, or every user too,
// for tests that drop their rights to another user's (the folder is then
// made under /tmp when a folder above $TMPDIR is closed to others).
enum class temp_folder_reach { owner, everyone };

class temp_folder {
  public:
    // Makes the folder; a folder that cannot be made ends the test program.
    explicit temp_folder(temp_folder_reach reach = temp_folder_reach::owner);
    // Removes the whole tree, unless KESSARIN_KEEP_TEST_FILES is set. A
    // child process forked by the test (a death test, a run of the
    // program) leaves it alone: only the process that made it removes it.
    ~temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // The folder's absolute path, without a trailing "/".
    const std::string& path() const { return path_; }
    // The path of name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    pid_t owner_;
};

// One folder for the whole test program, made at the first call, for
// helpers that write a file without a test to own a folder, also inside a
// death test's child (the process that made it removes it at its normal
// end, which a fatal end of the code under test is).
const temp_folder& get_program_temp_folder();
