// The console of the text mode: standard error, standard output, the key
// wait and the line read. Both reads go through the buffered standard input
// so that they take the bytes of a script in order.
#include "system/console.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The terminal settings to put back if a signal ends the process while the
// key wait has echo switched off. Only the key wait and its signal handler
// touch them.
struct termios saved_terminal;
volatile sig_atomic_t terminal_changed = 0;

const int restoring_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Puts the terminal back and lets the signal end the process as it would
// have without the handler.
void restore_terminal_and_reraise(int signal_number) {
    if (terminal_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

// One key from a terminal: no echo, no line editing, signals still on.
void wait_terminal_key() {
    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) {
        std::getc(stdin);
        return;
    }
    struct sigaction handler = {}, previous[4];
    handler.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&handler.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(restoring_signals[i], &handler, &previous[i]);

    struct termios raw = saved_terminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_changed = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::getc(stdin);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_changed = 0;
    for (int i = 0; i < 4; ++i) sigaction(restoring_signals[i], &previous[i], nullptr);
}

}  // namespace

void write_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fflush(stderr);
}

int is_message_terminal() {
    return isatty(STDERR_FILENO);
}

void write_output(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
    std::fflush(stdout);
}

void end_process(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef KESSARIN_FUZZING
    throw process_end{status};
#else
    std::exit(status);
#endif
}

void end_with_message(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    end_process(1);
}

void wait_key() {
    if (isatty(STDIN_FILENO)) {
        wait_terminal_key();
    } else {
        std::getc(stdin);  // one byte; at the end of input it returns at once
    }
}

int read_line(char* buffer, size_t size) {
    size_t kept = 0;
    int whole = 1;
    int c;
    while ((c = std::getc(stdin)) != EOF && c != '\n') {
        if (kept + 1 < size) {
            buffer[kept++] = static_cast<char>(c);
        } else {
            whole = 0;
        }
    }
    buffer[kept] = '\0';
    return whole;
}
