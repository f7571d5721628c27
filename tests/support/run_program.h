// Running the built kessarin binary from a test: arguments, standard input
// as a string (not a terminal), extra environment variables and a working
// folder; standard output, standard error and the exit status come back.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct program_result {
    int exit_status;     // the exit status, or 128 + the signal number
    std::string output;  // everything written to standard output
    std::string error;   // everything written to standard error
};

// Runs KESSARIN_BINARY with args (without the program's name). The child gets
// stdin_text on a pipe that is closed after it, the test's environment with
// env added or replaced, and working_dir as its folder when it is not empty.
// A child still running after timeout_seconds is killed (SIGKILL).
program_result run_kessarin(const std::vector<std::string>& args, const std::string& stdin_text = "",
                            const std::vector<std::pair<std::string, std::string>>& env = {},
                            const std::string& working_dir = "", int timeout_seconds = 60);

// The same for any binary: binary is its path, and args[0] is its first
// argument.
program_result run_binary(const char* binary, const std::vector<std::string>& args,
                          const std::string& stdin_text = "",
                          const std::vector<std::pair<std::string, std::string>>& env = {},
                          const std::string& working_dir = "", int timeout_seconds = 60);
