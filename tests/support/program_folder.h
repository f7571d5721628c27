// One folder for runs of the built kessarin program on the kit's memory
// driver: the folder is the program's working folder, holds its rule
// file, images and event script ("events" unless a run names another),
// and everything the run writes there, and goes when the test ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"
#include "support/temp_folder.h"

struct program_folder {
    temp_folder folder;

    // The path of name in the folder.
    std::string at(const std::string& name) const { return folder / name; }
    // Writes (replaces) the file name in the folder.
    void write(const std::string& name, const std::string& content) const;
    // The whole file name of the folder; "" when it cannot be read.
    std::string read(const std::string& name) const;

    // Runs kessarin with args in the folder, with GRX20DRV=memory and
    // GRX20EVENTS=events (env adds variables or replaces these), and
    // input on its standard input.
    program_result run(const std::vector<std::string>& args, const std::string& input = "",
                       const std::vector<std::pair<std::string, std::string>>& env = {},
                       int timeout_seconds = 60) const;

    // The start of a shell command that runs the program the same way:
    // "cd 'FOLDER' && GRX20DRV=memory GRX20EVENTS=events ", for runs that
    // need the shell (a resource limit, a mount namespace).
    std::string shell_prefix() const;
};

// text in single quotes for the shell; text must hold no single quote.
std::string quote_for_shell(const std::string& text);
