// kessarin: a simulator of a nine-state cellular automaton on a torus.
// main owns the whole run's state: it reads the command line and hands over
// to the start-up and the endless main loop (main_loop.cpp).
#include <csignal>

#include "window/command_line.h"
#include "window/main_loop.h"
#include "display/space_info.h"
#include "terminal/console.h"

int main(int argc, char** argv) {
    // Before any file is opened, so that none takes a standard stream's place.
    open_missing_standard_streams();
    // A save beyond the file-size limit must fail like any write, so that
    // the save command can report it; by default the signal ends the run.
    std::signal(SIGXFSZ, SIG_IGN);
    // Messages are advice: when the reader of standard error has gone
    // (`kessarin 2>&1 | tee log`, and tee ends), the message is lost, and
    // the run and its saves go on.
    std::signal(SIGPIPE, SIG_IGN);
    space_info info;
    set_default_space_info(&info);
    char rule_name_buffer[] = "rulekess";
    char image_names_buffer[] = "13-2.img";
    command_line_values values;
    set_default_command_line_values(&values, rule_name_buffer, image_names_buffer);
    read_command_line(&info, &values, argc, argv);
    run_simulation(&info, &values);
}
