// kessarin-batch: the simulator without a window, for experiments. main
// reads the command line (batch_options.cpp) and hands over to the run
// (batch_run.cpp).
#include <csignal>

#include "batch/batch_options.h"
#include "batch/batch_run.h"
#include "terminal/console.h"

int main(int argc, char** argv) {
    // Before any file is opened, so that no file takes the place of a
    // closed standard stream and gets the messages or the rows.
    open_missing_standard_streams();
    // A file beyond the file-size limit must fail like any write, so that
    // the run can report it; by default the signal ends the process.
    std::signal(SIGXFSZ, SIG_IGN);
    batch_options options;
    read_batch_options(&options, argc, argv);
    run_batch(&options);
}
